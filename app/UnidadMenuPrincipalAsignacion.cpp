// Reactions of the folder assignment table.
#include "UnidadMenuPrincipal.h"

#include "TablaAsignacion.h"
#include "modeloAsignacion.h"

#include <QCheckBox>

// Every row of the file is read: the duplicate rule is set from "Sin duplicados" only after.
void TformMenuPrincipal::cargarAsignacionInicial()
{
    // FormCreate keeps this order: it runs this step before cargarAjustesEnControles, which calls
    // opAsignacionSinDuplicadosClick.
    modeloAsignacion->cargarAlInicio(rutasPrograma.rutaAsignacion());
}

void TformMenuPrincipal::bTGuardarClick()
{
    // FormClose calls this method first, so an exception from either step also keeps the query
    // text and the settings from being saved.
    rutasPrograma.crearCarpetaAjustes();
    modeloAsignacion->guardarLista(rutasPrograma.rutaAsignacion());
}

void TformMenuPrincipal::bTInsertarClick()
{
    // Cancel gives an empty code, and the row is put in all the same.
    const QString codigo = dialogos()
                               .pedirTexto(QStringLiteral("Código"), QStringLiteral("Código"), QString())
                               .value_or(QString());
    const QModelIndex actual = tablaAsignacion->currentIndex();
    const int fila = modeloAsignacion->insertarCodigo(actual.row(), codigo,
                                                      ModeloAsignacion::carpetaPorDefecto());
    // The insertion may have shifted rows and actual is no persistent index, so the row comes from
    // insertarCodigo and only the column from actual.
    tablaAsignacion->irACelda(fila, actual.column());
}

void TformMenuPrincipal::bTEliminarClick()
{
    tablaAsignacion->eliminarFilaActual();
}

void TformMenuPrincipal::bTEliminarTodosClick()
{
    // The table needs no call here: it listens to the model's reset and row removal signals and
    // enters a cell again by itself.
    modeloAsignacion->eliminarTodas();
}

void TformMenuPrincipal::BitBtn1Click()
{
    const QString fichero = dialogos().abrirFichero(
        QStringLiteral("Selección de fichero de asignación"),
        QStringLiteral("Archivos de texto (*.txt)|*.txt|Todos los archivos (*.*)|*.*"),
        dlAbrir.indiceFiltro, dlAbrir.fichero);
    if (fichero.isEmpty())
        return;
    // Stored before the question, so the next dialog gets this path even when the user answers no.
    dlAbrir.fichero = fichero;
    if (!dialogos().pregunta(
            QStringLiteral("Se reemplazará la lista actual por la nueva ¿desea continuar?")))
        return;
    modeloAsignacion->cargarLista(fichero, true);
}

void TformMenuPrincipal::tablaAsignacionExit()
{
    bTGuardarClick();
}

void TformMenuPrincipal::opAsignacionSinDuplicadosClick()
{
    // Reads the box's state instead of toggling, so cargarAjustesEnControles can call it directly
    // when setChecked changes nothing and emits no signal.
    modeloAsignacion->establecerSinDuplicados(opAsignacionSinDuplicados->isChecked());
}

QString TformMenuPrincipal::obtenerCarpetaDestinoAsignada(const QString &codigo) const
{
    return modeloAsignacion->obtenerCarpetaDestinoAsignada(codigo);
}
