// Reactions of the extraction and its log.
#include "UnidadMenuPrincipal.h"

#include "CajaTextoGrande.h"
#include "ajustes.h"
#include "extraccionActual.h"
#include "extraccionTodos.h"
#include "registrosConsulta.h"
#include "registroExtraccion.h"
#include "serviciosFicheros.h"
#include "progresoExtraccion.h"
#include "ventanaOcupada.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTabWidget>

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

    // Closed while a read waited on the server, or the user chose to stop and close: the
    // window closes once the run has ended.
    const auto alTerminar = qScopeGuard([this] { cerrarSiSePidio(); });
    ProgresoExtraccion progreso(tcConsulta.totalRegistros());
    // Looked at and scrolled during the run, the log pane is not to be changed meanwhile.
    const bool logSoloLectura = txtLog->soloLectura();
    txtLog->ponerSoloLectura(true);
    const auto logComoEstaba = qScopeGuard([this, logSoloLectura] { txtLog->ponerSoloLectura(logSoloLectura); });
    progresoEnCurso = &progreso;

    // The run's lines reach the pane at each repaint and at its end, in one insert each time.
    QStringList lineasPendientes;
    const auto pasarLineas = [this, &lineasPendientes] {
        txtLog->anadirLineas(lineasPendientes);
        lineasPendientes.clear();
    };
    const auto mostrarProgreso = [this, &progreso, pasarLineas] {
        pasarLineas();
        bePanel0->setText(progreso.textoEnCurso());
    };
    const auto alFinal = qScopeGuard([this, &progreso, pasarLineas] {
        pasarLineas();
        progresoEnCurso = nullptr;
        bePanel0->setText(progreso.textoFinal());
    });
    mostrarProgreso();
    // The cursor and the window are back to normal before an error that ended the run is
    // shown.
    VentanaOcupada ocupada(*this, extrayendo, controlesDuranteEjecucion(),
                           [&progreso, mostrarProgreso] {
                               progreso.pedirParada();
                               mostrarProgreso();
                           },
                           mostrarProgreso);
    extraerTodos(
        tcConsulta, o,
        [this](const QString &codigo) { return obtenerCarpetaDestinoAsignada(codigo); },
        *serviciosFicheros, [&lineasPendientes](const QString &linea) { lineasPendientes.append(linea); },
        [&ocupada] { ocupada.entreRegistros(); }, &progreso);
}

VentanaOcupada::Controles TformMenuPrincipal::controlesDuranteEjecucion() const
{
    VentanaOcupada::Controles c;
    // The log can be looked at and scrolled, never changed while the run writes into it.
    c.libres = {tab->tabBar(), txtLog};
    for (int i = 0; i < tab->count(); ++i)
        if (tab->widget(i) != tabLog)
            c.desactivados << tab->widget(i);
    c.desactivados << bGuardarLog;
    return c;
}

bool TformMenuPrincipal::detenerParaCerrar()
{
    // A second close while the question is open is the same close.
    if (preguntandoDetener || !progresoEnCurso)
        return false;
    bool detener = false;
    {
        const QScopedValueRollback<bool> preguntando(preguntandoDetener, true);
        detener = dialogos().pregunta(textoDetenerParaCerrar());
    }
    // The run may have ended while the question was open.
    if (!detener || !progresoEnCurso)
        return detener;
    progresoEnCurso->pedirParada();
    return true;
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
    guardarLog(ruta, txtLog->texto());
}
