#include "UnidadMenuPrincipal.h"

#include "DialogosQt.h"
#include "ajustes.h"
#include "serviciosFicheros.h"
#include "textoConsulta.h"
#include "textoFichero.h"
#include "esperaConsulta.h"
#include "CajaConsulta.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTimer>
#include <QTabWidget>
#include <exception>

TformMenuPrincipal::TformMenuPrincipal(RutasPrograma rutas, std::shared_ptr<Dialogos> dialogos,
                                       std::shared_ptr<ServiciosFicheros> ficheros, QWidget *parent)
    : QMainWindow(parent), rutasPrograma(std::move(rutas)), dialogosVentana(std::move(dialogos)),
      serviciosFicheros(std::move(ficheros))
{
    if (!dialogosVentana)
        dialogosVentana = std::make_shared<DialogosQt>(this);
    // The program's own files as they are when the window opens, known by identity.
    if (!serviciosFicheros)
        serviciosFicheros =
            std::make_shared<ServiciosFicherosSistema>(FicherosPropios(rutasPrograma.rutasFicherosPropios()));
    setObjectName(QStringLiteral("formMenuPrincipal"));
    esperaConsulta = std::make_unique<EsperaConsultaVentana>(*this, [this] { bd.cancelarConsulta(); });
    tcConsulta.establecerEspera([this](const std::function<void()> &trabajo) {
        const auto alTerminar = qScopeGuard([this] { cerrarSiSePidio(); });
        esperaConsulta->esperar(trabajo);
    });
    construirControles();
    FormCreate();
}

TformMenuPrincipal::~TformMenuPrincipal()
{
    // Focus changes while the controls are being destroyed are no exit from the table.
    disconnect(qApp, nullptr, this, nullptr);
}

bool TformMenuPrincipal::ejecutarReaccion(const std::function<void()> &reaccion)
{
    // The last run's summary stays until the next thing the user does.
    bePanel0->clear();
    try {
        reaccion();
        return true;
    } catch (const std::exception &e) {
        mostrarError(QString::fromUtf8(e.what()));
        return false;
    }
}

void TformMenuPrincipal::mostrarError(const QString &mensaje)
{
    dialogosVentana->error(textoCajaError(mensaje));
}

// Each step stands alone: a step that fails is reported and the next one still runs, so
// that everything that can be loaded is loaded.
void TformMenuPrincipal::FormCreate()
{
    ejecutarReaccion([this] { cargarAsignacionInicial(); });
    ejecutarReaccion([this] { cargarAjustesEnControles(); });
    ejecutarReaccion([this] {
        if (const auto texto = cargarTextoConsulta(rutasPrograma))
            txtSQL->ponerTexto(*texto);
    });
}

void TformMenuPrincipal::cargarAjustesEnControles()
{
    const Ajustes a = cargarAjustes(rutasPrograma);
    txtNombreCampoCLOB->setText(a.campoLob);
    txtRuta->setText(a.rutaDestino);
    txtNombreCampoDocumento->setText(a.campoNombreDocumento);
    opReemplazar->setChecked(a.reemplazar);
    opAsignacionSinDuplicados->setChecked(a.sinDuplicados);
    // The table's duplicate rule follows the box from here on, whether its state changed or not.
    opAsignacionSinDuplicadosClick();
    opSepararDocumentos->setChecked(a.separar);
    txtDiscriminarPosInicio->setText(a.posInicio);
    txtDiscriminarnCaracteres->setText(a.nCaracteres);
    txtUsuario->setText(a.usuario);
    txtContrasena->setText(a.contrasena);
    txtODBC->setText(a.odbc);
    txtBD->setText(a.nombreBd);
    txtBlobSize->setText(a.blobSize);
}

void TformMenuPrincipal::FormShow()
{
    tab->setCurrentWidget(tabLista);
}

void TformMenuPrincipal::showEvent(QShowEvent *evento)
{
    QMainWindow::showEvent(evento);
    // A restore from the taskbar is no new showing of the window.
    if (!evento->spontaneous())
        FormShow();
}

// Throws at the first step that fails; what was saved before it stays saved.
void TformMenuPrincipal::FormClose()
{
    bTGuardarClick();
    guardarTextoConsulta(rutasPrograma, txtSQL->texto());
    guardarAjustesDeControles();
}

Ajustes TformMenuPrincipal::ajustesDeControles() const
{
    Ajustes a;
    a.campoLob = txtNombreCampoCLOB->text();
    a.rutaDestino = txtRuta->text();
    a.campoNombreDocumento = txtNombreCampoDocumento->text();
    a.reemplazar = opReemplazar->isChecked();
    a.sinDuplicados = opAsignacionSinDuplicados->isChecked();
    a.separar = opSepararDocumentos->isChecked();
    a.posInicio = txtDiscriminarPosInicio->text();
    a.nCaracteres = txtDiscriminarnCaracteres->text();
    a.usuario = txtUsuario->text();
    a.contrasena = txtContrasena->text();
    a.odbc = txtODBC->text();
    a.nombreBd = txtBD->text();
    a.blobSize = txtBlobSize->text();
    return a;
}

void TformMenuPrincipal::guardarAjustesDeControles()
{
    bool avisado = false;
    guardarAjustes(rutasPrograma, ajustesDeControles(), [this, &avisado](const QString &aviso) {
        if (!avisado)
            mostrarError(aviso);
        avisado = true;
    });
}

void TformMenuPrincipal::closeEvent(QCloseEvent *evento)
{
    if (esperaConsulta->esperando()) {
        cerrarTrasConsulta = true;
        esperaConsulta->cancelar();
        evento->ignore();
        return;
    }
    // A batch run is under way (the window handles its events between records): it ends
    // after the document in hand when the user chooses to stop it, and the window closes then.
    if (extrayendo) {
        if (detenerParaCerrar()) {
            cerrarTrasConsulta = true;
            cerrarSiSePidio();  // the run may have ended while the question was open
        }
        evento->ignore();
        return;
    }
    // A failed step keeps the window open; the next close starts the sequence again. Where a
    // file cannot be written, the user may close without saving: nothing in the window fixes it.
    bePanel0->clear();
    try {
        FormClose();
        evento->accept();
    } catch (const ErrorEscrituraFichero &e) {
        if (dialogosVentana->errorAlCerrar(textoCajaError(QString::fromUtf8(e.what()))))
            evento->accept();
        else
            evento->ignore();
    } catch (const std::exception &e) {
        mostrarError(QString::fromUtf8(e.what()));
        evento->ignore();
    }
}

void TformMenuPrincipal::cerrarSiSePidio()
{
    // The error that ended the read is shown first; a batch run ends before.
    if (!cerrarTrasConsulta || extrayendo)
        return;
    cerrarTrasConsulta = false;
    QTimer::singleShot(0, this, &QWidget::close);
}

void TformMenuPrincipal::bSelRutaClick()
{
    const QString carpeta = dialogosVentana->elegirCarpeta(txtRuta->text());
    if (!carpeta.isEmpty())
        txtRuta->setText(QDir::toNativeSeparators(carpeta));
}
