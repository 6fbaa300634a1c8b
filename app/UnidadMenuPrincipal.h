#pragma once

#include "Dialogos.h"
#include "baseDatos.h"
#include "consulta.h"
#include "rutasPrograma.h"
#include "ventanaOcupada.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class EsperaConsultaVentana;
class NavegadorDatos;
class ProgresoExtraccion;
class CajaConsulta;
class CajaTextoGrande;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTableView;
class QFrame;
class ServiciosFicheros;
struct Ajustes;
class ModeloAsignacion;
class TablaAsignacion;

// What a file dialog remembers between two uses: the choice of filter (1-based) and the
// file chosen last time.
struct EstadoDialogoFichero {
    int indiceFiltro = 1;
    QString fichero;
};

// The main window "formMenuPrincipal". Its reactions are split by concern over
// UnidadMenuPrincipal*.cpp; each one may throw, and is run through ejecutarReaccion() when
// an event triggers it, so its error reaches the standard error box.
class TformMenuPrincipal : public QMainWindow {
    Q_OBJECT
public:
    // rutas: where the program's own files lie. Without dialogos the window uses the real
    // message boxes and dialogs (DialogosQt); without ficheros, the system's file services,
    // kept off the program's own files.
    explicit TformMenuPrincipal(RutasPrograma rutas, std::shared_ptr<Dialogos> dialogos = {},
                                std::shared_ptr<ServiciosFicheros> ficheros = {},
                                QWidget *parent = nullptr);
    ~TformMenuPrincipal() override;

    // Reactions, in the order the window has always declared them.
    void bExtraerActualClick();
    void bEjecutarSQLClick();
    void bExtraerTodosClick();
    void bTEliminarTodosClick();
    void bTGuardarClick();
    void bTEliminarClick();
    void bTInsertarClick();
    void FormCreate();
    void BitBtn1Click();
    void tablaAsignacionExit();
    void FormClose();
    QString obtenerCarpetaDestinoAsignada(const QString &codigo) const;
    void bGuardarLogClick();
    void opAsignacionSinDuplicadosClick();
    void FormShow();
    void bProbarConexionClick();

    // "..." beside the destination folder box.
    void bSelRutaClick();

    // Runs a reaction; a std::exception it throws goes to the standard error box.
    // Returns false when it failed.
    bool ejecutarReaccion(const std::function<void()> &reaccion);
    // The standard error box, "." rule applied.
    void mostrarError(const QString &mensaje);
    Dialogos &dialogos() const { return *dialogosVentana; }

    // The connection "bd" and the query "tcConsulta" whose result the grid shows.
    BaseDatos bd;
    Consulta tcConsulta;
    // True while a batch run works: the window takes no input but Escape and the log page's,
    // and a close asks whether to stop the run first.
    bool extrayendo = false;
    // The run under way, while there is one.
    ProgresoExtraccion *progresoEnCurso = nullptr;
    bool preguntandoDetener = false;
    // Every read of tcConsulta that waits on the server runs through it: while one waits,
    // closing the window cancels it, and the window closes once it has ended.
    std::unique_ptr<EsperaConsultaVentana> esperaConsulta;
    bool cerrarTrasConsulta = false;

    // Controls, in their design order. The window owns them through Qt's parent chain.
    QStatusBar *be = nullptr;
    QLabel *bePanel0 = nullptr;
    QLabel *bePanel1 = nullptr;
    QTabWidget *tab = nullptr;
    QWidget *tabLista = nullptr;
    QWidget *tabExtraer = nullptr;
    QWidget *Panel3 = nullptr;
    QTableView *tabla = nullptr;
    NavegadorDatos *DBNavigator1 = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *Panel4 = nullptr;
    QWidget *Panel5 = nullptr;
    CajaConsulta *txtSQL = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *txtNombreCampoCLOB = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *txtRuta = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *bSelRuta = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txtNombreCampoDocumento = nullptr;
    QWidget *tabConexionBD = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *txtUsuario = nullptr;
    QLineEdit *txtContrasena = nullptr;
    QLineEdit *txtODBC = nullptr;
    QLineEdit *txtBD = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *txtBlobSize = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *StaticText1 = nullptr;
    QCheckBox *opReemplazar = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QLabel *Label11 = nullptr;
    QLineEdit *txtDiscriminarnCaracteres = nullptr;
    QLineEdit *txtDiscriminarPosInicio = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *StaticText3 = nullptr;
    QCheckBox *opSepararDocumentos = nullptr;
    QWidget *tabLog = nullptr;
    QFrame *Panel1 = nullptr;
    QSplitter *Splitter2 = nullptr;
    CajaTextoGrande *txtLog = nullptr;
    QWidget *tabAsignacion = nullptr;
    QWidget *Panel2 = nullptr;
    QSplitter *Splitter3 = nullptr;
    QWidget *Panel6 = nullptr;
    QLabel *StaticText4 = nullptr;
    QLabel *StaticText5 = nullptr;
    QPushButton *bTEliminar = nullptr;
    QPushButton *bTEliminarTodos = nullptr;
    QPushButton *bTInsertar = nullptr;
    QPushButton *bTGuardar = nullptr;
    QPushButton *BitBtn1 = nullptr;
    EstadoDialogoFichero dlAbrir;
    QWidget *Panel7 = nullptr;
    TablaAsignacion *tablaAsignacion = nullptr;
    // The rows of tablaAsignacion.
    ModeloAsignacion *modeloAsignacion = nullptr;
    QLabel *StaticText6 = nullptr;
    QWidget *tabTarea = nullptr;
    QPushButton *bGuardarLog = nullptr;
    EstadoDialogoFichero dlGuardar;
    QCheckBox *opAsignacionSinDuplicados = nullptr;
    QPushButton *bEjecutarSQL = nullptr;
    QPushButton *bExtraerActual = nullptr;
    QPushButton *bExtraerTodos = nullptr;
    QPushButton *bProbarConexion = nullptr;
    QLabel *Label12 = nullptr;

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;

private:
    // UnidadMenuPrincipalDiseno.cpp
    void construirControles();
    void construirPaginaLista();
    void construirPaginaConexion();
    void construirPaginaExtraer();
    void construirPaginaAsignacion();
    void construirPaginaTarea();
    void construirPaginaLog();
    void establecerOrdenTabulacion();
    void conectarReacciones();

    // UnidadMenuPrincipalConsulta.cpp: close, rebuild the parameters, open read-only.
    void conectarBaseDatos();
    // The grid and the navigator over tcConsulta, tied once at creation.
    void enlazarRejilla();
    // A close asked for while a read waited on the server, once nothing runs any more.
    void cerrarSiSePidio();

    // UnidadMenuPrincipalExtraccion.cpp: what a batch run leaves usable, and what it disables.
    VentanaOcupada::Controles controlesDuranteEjecucion() const;
    // A close asked for during a batch run: true when the user chose to stop the run and close.
    bool detenerParaCerrar();

    // UnidadMenuPrincipalAsignacion.cpp: creation step 1, loading asignacion.txt.
    void cargarAsignacionInicial();

    // Creation step 2 and close step 3: the thirteen settings to and from the controls.
    void cargarAjustesEnControles();
    void guardarAjustesDeControles();
    // The settings as the controls hold them now: what the close saves and an extraction runs on.
    Ajustes ajustesDeControles() const;

    const RutasPrograma rutasPrograma;
    std::shared_ptr<Dialogos> dialogosVentana;
    // The file services of the extraction.
    std::shared_ptr<ServiciosFicheros> serviciosFicheros;
};
