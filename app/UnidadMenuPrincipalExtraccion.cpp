// Reactions of the extraction and its log.
#include "UnidadMenuPrincipal.h"

#include "ajustes.h"
#include "extraccionActual.h"
#include "extraccionTodos.h"
#include "registrosConsulta.h"
#include "registroExtraccion.h"
#include "serviciosFicheros.h"
#include "ventanaLog.h"
#include "ventanaOcupada.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>

void TformMenuPrincipal::bExtraerActualClick()
{
    const OpcionesExtraccion o = opcionesDeAjustes(ajustesDeControles());
    const ResultadoExtraccionActual r = extraerDocumentoActual(tcConsulta, o, *serviciosFicheros);
    if (r.aviso != AvisoExtraccion::ninguno) {
        dialogos().mensaje(TipoMensaje::Warning, textoAvisoActual(r.aviso, o.nombreCampoDocumento));
        return;
    }
    dialogos().mensaje(TipoMensaje::Information, textoExtraidoCorrectamente(r.rutaDestino));
}

void TformMenuPrincipal::bExtraerTodosClick()
{
    // The boxes cannot change while the question is open: they are read once, here.
    const OpcionesExtraccion o = opcionesDeAjustes(ajustesDeControles());
    const AvisoExtraccion aviso = comprobarExtraccionTodos(tcConsulta, o);
    if (aviso != AvisoExtraccion::ninguno) {
        dialogos().mensaje(aviso == AvisoExtraccion::sinDatos ? TipoMensaje::Information
                                                              : TipoMensaje::Warning,
                           textoAvisoTodos(aviso, o.nombreCampoDocumento));
        return;
    }
    if (!dialogos().pregunta(textoConfirmarExtraerTodos()))
        return;

    // Closed while a read waited on the server: the window closes once the run has ended.
    const auto alTerminar = qScopeGuard([this] { cerrarSiSePidio(); });
    // The cursor and the window are back to normal before an error that ended the run is
    // shown.
    VentanaOcupada ocupada(*this, extrayendo);
    extraerTodos(
        tcConsulta, o,
        [this](const QString &codigo) { return obtenerCarpetaDestinoAsignada(codigo); },
        *serviciosFicheros, [this](const QString &linea) { anadirLineaLog(*txtLog, linea); },
        [&ocupada] { ocupada.entreRegistros(); });
}

void TformMenuPrincipal::bGuardarLogClick()
{
    // The dialog proposes the same name at every click; only the filter chosen is kept.
    dlGuardar.fichero = QStringLiteral("resultado_extracción.log");
    const QString ruta = dialogos().guardarFichero(
        QStringLiteral("Archivos de log (*.log)|*.log|Todos los archivos (*.*)|*.*"),
        dlGuardar.indiceFiltro, dlGuardar.fichero);
    if (ruta.isEmpty())
        return;
    dlGuardar.fichero = ruta;
    guardarLog(ruta, textoLog(*txtLog));
}
