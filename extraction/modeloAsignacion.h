#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <optional>

// The folder assignment table "tablaAsignacion": the rows are kept as the lines of the list
// (listaAsignacion.h). Two columns, "Código" and "Carpeta destino". An empty list is shown
// as one blank row that is not stored; a change typed into it makes it the first row.
//
// The window keeps the keyboard rules and calls the functions below:
// - Insert on a row with a code: insertarFilaEn(fila); Down on the last row with a code:
//   insertarFilaEn(numeroFilas()).
// - When the current row moves away from a row for which filaEnBlanco() holds: eliminarFila().
// - Escape: establecerLinea(fila, the line saved on entering the cell), then eliminarFila()
//   when nothing was undone and filaEnBlanco() holds.
// - Leaving a code cell whose editor text was not taken: esCodigoDuplicado() gives the message.
class ModeloAsignacion : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Columna { columnaCodigo = 0, columnaCarpeta = 1 };
    enum class MotivoRechazo { igualEnCodigo, codigoDuplicado };
    struct Rechazo {
        MotivoRechazo motivo;
        QString mensaje;
    };

    explicit ModeloAsignacion(QObject *padre = nullptr);

    int rowCount(const QModelIndex &padre = QModelIndex()) const override;
    int columnCount(const QModelIndex &padre = QModelIndex()) const override;
    QVariant data(const QModelIndex &indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion,
                        int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &indice) const override;
    // Takes the text into the row at once (cambiarCelda); a refused change returns false and
    // emits cambioRechazado.
    bool setData(const QModelIndex &indice, const QVariant &valor, int rol = Qt::EditRole) override;

    // Rows of the list; 0 while the table only shows its blank row.
    int numeroFilas() const { return int(lineas_.size()); }
    const QStringList &lineas() const { return lineas_; }
    void establecerLineas(const QStringList &lineas);
    QString linea(int fila) const;
    // Puts a row back exactly as it was (the window's Escape), without any rule.
    void establecerLinea(int fila, const QString &linea);
    QString codigo(int fila) const;
    QString carpeta(int fila) const;
    // A stored row whose code and folder are both empty (not the shown row of an empty list).
    bool filaEnBlanco(int fila) const;

    // The duplicate rule ("Sin duplicados"). On when the table is made.
    bool sinDuplicados() const { return sinDuplicados_; }
    void establecerSinDuplicados(bool activa);
    // Whether codigo, put in row fila (-1 for a new row), breaks the duplicate rule: the first
    // row with "=" whose code equals codigo ignoring letter case is another row. Always false
    // while the rule is off and for an empty code.
    bool esCodigoDuplicado(int fila, const QString &codigo) const;

    // The change of one cell's text, taken at once unless refused ("=" in a code, or the
    // duplicate rule). A text equal to the cell's is no change: a line without "=" keeps its form.
    std::optional<Rechazo> cambiarCelda(int fila, int columna, const QString &texto);

    // A blank row (line "=") at fila; fila == numeroFilas() appends.
    void insertarFilaEn(int fila);
    // bTInsertarClick: a row codigo=carpeta at the current row's position, or in the current
    // row when it is a blank row of the list. Returns the row it went to. Throws ErrorExtraccion
    // when codigo holds "=" or breaks the duplicate rule.
    int insertarCodigo(int filaActual, const QString &codigo, const QString &carpeta);
    // Nothing happens for a row that is not in the list.
    void eliminarFila(int fila);
    void eliminarTodas();

    QString obtenerCarpetaDestinoAsignada(const QString &codigo) const;

    // Replaces the rows by those of a list file. With aplicarRegla the duplicate rule as it
    // stands ends the reading at the first row that breaks it (the rows before stay) and then
    // throws. A file that cannot be read throws "Cannot open file <ruta>" and changes nothing.
    void cargarLista(const QString &ruta, bool aplicarRegla);
    // The load at start: the file, when something stands at ruta, without the duplicate rule.
    void cargarAlInicio(const QString &ruta);
    // bTGuardarClick: the whole list to ruta; throws "Cannot create file <ruta>".
    void guardarLista(const QString &ruta) const;

    static QString mensajeIgualEnCodigo();
    static QString mensajeCodigoDuplicado(const QString &codigo);
    // The folder that bTInsertarClick gives a new row.
    static QString carpetaPorDefecto();

signals:
    void cambioRechazado(int fila, int columna, ModeloAsignacion::MotivoRechazo motivo,
                         const QString &mensaje);

private:
    void avisarFila(int fila);

    QStringList lineas_;
    bool sinDuplicados_ = true;
};
