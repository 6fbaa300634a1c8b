/*
 * Handles the command line and the creation of the QApplication, the two steps before there is a
 * window. While the application object is being built, a message handler of its own stores
 * ordinary messages and turns a fatal one into a readable line and an exit. Afterwards the former
 * handler is put back and the stored messages are replayed through it. The handler is a plain
 * function pointer, so what it shares with crearAplicacionVentana lives in file-level variables.
 */
#include "arranqueVentana.h"

#include <QByteArray>
#include <QList>
#include <QMessageLogContext>
#include <QString>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace {

const char *const ayuda =
    "Uso: tolvenir\n"
    "       tolvenir --help | --version\n"
    "\n"
    "Abre la ventana de Tolvenir, que extrae documentos de una base de datos a ficheros\n"
    "a través de un origen de datos ODBC (SQLite, PostgreSQL, MariaDB u otro con su\n"
    "controlador ODBC). Guarda sus ajustes en tolvenir.INI, sql.txt y asignacion.txt.\n"
    "Necesita una pantalla gráfica; para extraer sin ventana (cron, ssh) use tolvenir-tarea.\n"
    "\n"
    "  --help     muestra esta ayuda\n"
    "  --version  muestra la versión\n";

struct Retenido {
    QtMsgType tipo;
    QString categoria;
    QString texto;
};

QtMessageHandler anterior = nullptr;
QList<Retenido> retenidos;

void alMensaje(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    if (tipo != QtFatalMsg) {
        // The context's pointers are good only during this call, so the category is copied.
        retenidos.append({tipo, QString::fromUtf8(contexto.category), texto});
        return;
    }
    const QByteArray x11 = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    std::fprintf(stderr,
                 "tolvenir: no se puede abrir la ventana: no hay pantalla gráfica a la que "
                 "conectarse (DISPLAY=%s, WAYLAND_DISPLAY=%s); ábralo desde una sesión de "
                 "escritorio, o use tolvenir-tarea para extraer sin ventana.\n",
                 x11.isEmpty() ? "(vacío)" : x11.constData(),
                 wayland.isEmpty() ? "(vacío)" : wayland.constData());
    // _exit() does not flush stdio or run exit handlers, hence the flush by hand. Returning
    // instead would let Qt abort the program after a fatal message.
    std::fflush(stderr);
    ::_exit(1);
}

} // namespace

std::optional<int> atenderLineaOrdenes(int argc, char *argv[])
{
    // The first option recognised wins, and unknown arguments are passed over.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(ayuda, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tolvenir %s\n", TOLVENIR_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

std::unique_ptr<QApplication> crearAplicacionVentana(int &argc, char *argv[])
{
    anterior = qInstallMessageHandler(alMensaje);
    auto aplicacion = std::make_unique<QApplication>(argc, argv);
    // This must come before the replay: with alMensaje still installed, each message replayed
    // would be appended to the list being walked.
    qInstallMessageHandler(anterior);
    for (const Retenido &r : std::as_const(retenidos)) {
        // The context stores only the pointer, so this array has to live until the message is out.
        const QByteArray categoria = r.categoria.toUtf8();
        const QMessageLogContext contexto(nullptr, 0, nullptr, categoria.constData());
        qt_message_output(r.tipo, contexto, r.texto);
    }
    retenidos.clear();
    return aplicacion;
}
