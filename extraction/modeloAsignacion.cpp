/*
 * Backs an editable two-column table with a plain list of text lines: a line is split into code
 * and folder when a cell is read and joined again when a cell is changed. Edits from a view come
 * in through setData, which leaves the decision to cambiarCelda and turns a refusal into a signal,
 * while insertarCodigo and cargarLista throw. An empty list still shows one row, so lineas_ and
 * the row count differ in that state. Storing that first row or removing the last one therefore
 * announces changed data, not an inserted or removed row.
 */
#include "modeloAsignacion.h"

#include "errorExtraccion.h"
#include "listaAsignacion.h"
#include "textoFichero.h"

#include <QFileInfo>
#include <QSet>

namespace {

// Key under which two codes are equal when compared without regard to letter case, as
// QString::compare(..., Qt::CaseInsensitive) does it: code point by code point, simply folded.
QString claveSinMayusculas(QStringView codigo)
{
    QString clave;
    clave.reserve(codigo.size());
    // Going through UCS-4 folds a character outside the basic plane as a whole; its two surrogates
    // taken one by one have no case to fold.
    for (const char32_t c : codigo.toUcs4())
        clave.append(QChar::fromUcs4(QChar::toCaseFolded(c)));
    return clave;
}

} // namespace

ModeloAsignacion::ModeloAsignacion(QObject *padre) : QAbstractTableModel(padre) {}

int ModeloAsignacion::rowCount(const QModelIndex &padre) const
{
    // A table's cells have no children, so a valid parent has to report no rows.
    if (padre.isValid())
        return 0;
    return lineas_.isEmpty() ? 1 : int(lineas_.size());
}

int ModeloAsignacion::columnCount(const QModelIndex &padre) const
{
    return padre.isValid() ? 0 : 2;
}

QVariant ModeloAsignacion::data(const QModelIndex &indice, int rol) const
{
    // checkIndex goes by rowCount(), so row 0 of an empty list passes; linea() then gives an empty
    // text for it and both cells come out empty.
    if (!checkIndex(indice, CheckIndexOption::IndexIsValid))
        return {};
    if (rol != Qt::DisplayRole && rol != Qt::EditRole)
        return {};
    return indice.column() == columnaCodigo ? codigo(indice.row()) : carpeta(indice.row());
}

QVariant ModeloAsignacion::headerData(int seccion, Qt::Orientation orientacion, int rol) const
{
    if (orientacion != Qt::Horizontal || rol != Qt::DisplayRole)
        return QAbstractTableModel::headerData(seccion, orientacion, rol);
    if (seccion == columnaCodigo)
        return QStringLiteral("Código");
    if (seccion == columnaCarpeta)
        return QStringLiteral("Carpeta destino");
    return {};
}

Qt::ItemFlags ModeloAsignacion::flags(const QModelIndex &indice) const
{
    if (!indice.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool ModeloAsignacion::setData(const QModelIndex &indice, const QVariant &valor, int rol)
{
    if (rol != Qt::EditRole || !checkIndex(indice, CheckIndexOption::IndexIsValid))
        return false;
    // No refusal also covers a text equal to the cell's: setData then returns true although no
    // dataChanged was emitted.
    const std::optional<Rechazo> rechazo =
        cambiarCelda(indice.row(), indice.column(), valor.toString());
    if (!rechazo)
        return true;
    emit cambioRechazado(indice.row(), indice.column(), rechazo->motivo, rechazo->mensaje);
    return false;
}

void ModeloAsignacion::establecerLineas(const QStringList &lineas)
{
    // The reset makes views drop their indexes and read everything again, so the old and the new
    // list may differ in any way.
    beginResetModel();
    lineas_ = lineas;
    endResetModel();
}

QString ModeloAsignacion::linea(int fila) const
{
    return fila >= 0 && fila < lineas_.size() ? lineas_.at(fila) : QString();
}

void ModeloAsignacion::establecerLinea(int fila, const QString &linea)
{
    // A row equal to the size is taken only when the list is empty: with no lines row 0 is stored,
    // with three lines row 3 is ignored. Either way the number of shown rows stays the same, which
    // is why announcing changed data is enough.
    if (fila < 0 || fila > lineas_.size() || (fila == lineas_.size() && !lineas_.isEmpty()))
        return;
    if (fila == lineas_.size())
        lineas_.append(linea);  // the shown row of an empty list
    else
        lineas_[fila] = linea;
    avisarFila(fila);
}

QString ModeloAsignacion::codigo(int fila) const
{
    return codigoDeLinea(linea(fila)).toString();
}

QString ModeloAsignacion::carpeta(int fila) const
{
    return carpetaDeLinea(linea(fila)).toString();
}

bool ModeloAsignacion::filaEnBlanco(int fila) const
{
    if (fila < 0 || fila >= lineas_.size())
        return false;
    const QString &l = lineas_.at(fila);
    // These are the only two lines whose code and folder are both empty; "==" already has the
    // folder "=".
    return l.isEmpty() || l == QLatin1String("=");
}

void ModeloAsignacion::establecerSinDuplicados(bool activa)
{
    sinDuplicados_ = activa;
}

bool ModeloAsignacion::esCodigoDuplicado(int fila, const QString &codigo) const
{
    if (!sinDuplicados_ || codigo.isEmpty())
        return false;
    // The first match decides and the search ends there. With the rows "A=x" and "a=y", the code
    // "A" is no duplicate for row 0 but is one for row 1. A fila of -1 equals no index, so for a
    // new row any match is a duplicate.
    for (qsizetype i = 0; i < lineas_.size(); ++i) {
        const QStringView linea = lineas_.at(i);
        if (!linea.contains(QLatin1Char('=')))
            continue;
        if (codigoDeLinea(linea).compare(codigo, Qt::CaseInsensitive) == 0)
            return i != fila;
    }
    return false;
}

std::optional<ModeloAsignacion::Rechazo> ModeloAsignacion::cambiarCelda(int fila, int columna,
                                                                        const QString &texto)
{
    // The limit is rowCount() and not the list's size, so that the shown row of an empty list can
    // be edited. A cell outside the table gives the same result as an accepted change.
    if (fila < 0 || fila >= rowCount() || (columna != columnaCodigo && columna != columnaCarpeta))
        return std::nullopt;
    const QString codigoActual = codigo(fila);
    const QString carpetaActual = carpeta(fila);
    QString nueva;
    if (columna == columnaCodigo) {
        // Compared before the rules, so leaving a cell as it was is not refused even if its code
        // is already a duplicate. It also keeps a line without "=" intact: "docs" stays "docs"
        // when its empty code is confirmed, and becomes "A=docs" only when "A" is typed.
        if (texto == codigoActual)
            return std::nullopt;
        if (texto.contains(QLatin1Char('=')))
            return Rechazo{MotivoRechazo::igualEnCodigo, mensajeIgualEnCodigo()};
        if (esCodigoDuplicado(fila, texto))
            return Rechazo{MotivoRechazo::codigoDuplicado, mensajeCodigoDuplicado(texto)};
        nueva = texto + QLatin1Char('=') + carpetaActual;
    } else {
        if (texto == carpetaActual)
            return std::nullopt;
        // Changing the folder checks the row's own code too, since duplicates can be in the list
        // from a load without the rule or from a time when it was off.
        if (esCodigoDuplicado(fila, codigoActual))
            return Rechazo{MotivoRechazo::codigoDuplicado, mensajeCodigoDuplicado(codigoActual)};
        // The folder may hold "=" because a line is split at its first one: "A=x=y" reads back as
        // the code "A" and the folder "x=y".
        nueva = codigoActual + QLatin1Char('=') + texto;
    }
    establecerLinea(fila, nueva);
    return std::nullopt;
}

void ModeloAsignacion::insertarFilaEn(int fila)
{
    fila = qBound(0, fila, numeroFilas());
    // The blank row is already on screen. Storing it keeps the row count at 1, so beginInsertRows
    // would make the views count one row too many.
    if (lineas_.isEmpty()) {
        establecerLinea(0, QStringLiteral("="));
        return;
    }
    beginInsertRows(QModelIndex(), fila, fila);
    lineas_.insert(fila, QStringLiteral("="));
    endInsertRows();
}

int ModeloAsignacion::insertarCodigo(int filaActual, const QString &codigo,
                                     const QString &carpeta)
{
    // Both checks come before any change, so a throw leaves the list as it was.
    if (codigo.contains(QLatin1Char('=')))
        throw ErrorExtraccion(mensajeIgualEnCodigo());
    if (esCodigoDuplicado(-1, codigo))
        throw ErrorExtraccion(mensajeCodigoDuplicado(codigo));
    const QString nueva = codigo + QLatin1Char('=') + carpeta;
    // In an empty list the row always goes to 0, whatever filaActual says; a stored blank row is
    // overwritten instead of being pushed down.
    if (lineas_.isEmpty() || filaEnBlanco(filaActual)) {
        const int fila = lineas_.isEmpty() ? 0 : filaActual;
        establecerLinea(fila, nueva);
        return fila;
    }
    // The new row takes the current row's place and moves that one down. A filaActual of -1
    // becomes 0, and one past the end appends.
    const int fila = qBound(0, filaActual, numeroFilas());
    beginInsertRows(QModelIndex(), fila, fila);
    lineas_.insert(fila, nueva);
    endInsertRows();
    return fila;
}

void ModeloAsignacion::eliminarFila(int fila)
{
    if (fila < 0 || fila >= lineas_.size())
        return;
    // The row count is 1 before and after, so this must not be announced as a removal.
    if (lineas_.size() == 1) {
        // The table goes on showing one row: the blank one.
        lineas_.clear();
        avisarFila(0);
        return;
    }
    beginRemoveRows(QModelIndex(), fila, fila);
    lineas_.removeAt(fila);
    endRemoveRows();
}

void ModeloAsignacion::eliminarTodas()
{
    establecerLineas({});
}

QString ModeloAsignacion::obtenerCarpetaDestinoAsignada(const QString &codigo) const
{
    // The leading "::" picks the free function; without it the name would find this member, which
    // does not take two arguments.
    return ::obtenerCarpetaDestinoAsignada(lineas_, codigo);
}

void ModeloAsignacion::cargarLista(const QString &ruta, bool aplicarRegla)
{
    // Read in full before the rows are touched, so an exception from the reading leaves the table
    // unchanged.
    const QStringList leidas = lineasDeLista(leerFicheroCompleto(ruta));
    QStringList aceptadas;
    aceptadas.reserve(leidas.size());
    std::optional<QString> duplicado;
    if (aplicarRegla && sinDuplicados_) {
        // A set of folded codes finds a repeat without searching the earlier rows for each line.
        // From "A=x", "b=y", "a=z" the first two rows are kept and "a" is reported. Lines without
        // "=" and lines with an empty code are taken unchecked.
        QSet<QString> vistos;
        for (const QString &l : leidas) {
            if (l.contains(QLatin1Char('='))) {
                const QStringView codigo = codigoDeLinea(l);
                if (!codigo.isEmpty()) {
                    const QString clave = claveSinMayusculas(codigo);
                    if (vistos.contains(clave)) {
                        duplicado = codigo.toString();
                        break;
                    }
                    vistos.insert(clave);
                }
            }
            aceptadas.append(l);
        }
    } else {
        aceptadas = leidas;
    }
    // The rows are put in before the throw, so those read ahead of the duplicate are in the table
    // when the caller gets the error.
    establecerLineas(aceptadas);
    if (duplicado)
        throw ErrorExtraccion(mensajeCodigoDuplicado(*duplicado));
}

void ModeloAsignacion::cargarAlInicio(const QString &ruta)
{
    // When nothing stands at ruta, the rows stay as they are and no error is raised.
    if (QFileInfo::exists(ruta))
        cargarLista(ruta, false);
}

void ModeloAsignacion::guardarLista(const QString &ruta) const
{
    escribirFicheroCompleto(ruta, bytesDeLista(lineas_));
}

QString ModeloAsignacion::mensajeIgualEnCodigo()
{
    return QStringLiteral("Key may not contain equals sign (\"=\")");
}

QString ModeloAsignacion::mensajeCodigoDuplicado(const QString &codigo)
{
    return QStringLiteral("A key with the name of \"%1\" already exists").arg(codigo);
}

QString ModeloAsignacion::carpetaPorDefecto()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\");
#else
    return QStringLiteral("/");
#endif
}

void ModeloAsignacion::avisarFila(int fila)
{
    // One line feeds both cells, so both columns are announced. Row 0 has a valid index even when
    // the list has just been emptied, because rowCount() is then still 1.
    emit dataChanged(index(fila, columnaCodigo), index(fila, columnaCarpeta),
                     {Qt::DisplayRole, Qt::EditRole});
}
