// The real window in a process of its own, so that a test can run it as another user: it is
// started for a given program folder, shows what it loaded, optionally gets a new query text,
// and is closed. Every box it shows counts as a failure (none is expected).
//
//   ayudanteVentana CARPETA [TEXTO_SQL]
//
// Standard output: "sql=<query box>", "odbc=<data source box>", "contrasena=<password box>",
// "ruta=<destination folder box>",
// "cerrada=<1|0>", and "fallo=<box>" for every box shown. With AYUDANTE_ERROR_AL_CERRAR set,
// the close is expected to fail with that error box, answered "Cerrar sin guardar".
#include "CajaConsulta.h"
#include "DialogosFalsos.h"
#include "UnidadMenuPrincipal.h"
#include "rutasPrograma.h"

#include <QApplication>
#include <QLineEdit>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication aplicacion(argc, argv);
    const QStringList argumentos = QApplication::arguments();
    if (argumentos.size() < 2)
        return 2;
    auto dialogos = std::make_shared<DialogosFalsos>();
    if (qEnvironmentVariableIsSet("AYUDANTE_ERROR_AL_CERRAR"))
        dialogos->esperarErrorAlCerrar(qEnvironmentVariable("AYUDANTE_ERROR_AL_CERRAR"), true);
    bool cerrada = false;
    {
        TformMenuPrincipal ventana(
            RutasPrograma::desdeEjecutable(argumentos.at(1) + QStringLiteral("/tolvenir")), dialogos);
        ventana.show();
        std::printf("sql=%s\nodbc=%s\ncontrasena=%s\nruta=%s\n",
                    qPrintable(ventana.txtSQL->texto()), qPrintable(ventana.txtODBC->text()),
                    qPrintable(ventana.txtContrasena->text()), qPrintable(ventana.txtRuta->text()));
        if (argumentos.size() > 2)
            ventana.txtSQL->ponerTexto(argumentos.at(2));
        cerrada = ventana.close();
    }
    std::printf("cerrada=%d\n", cerrada ? 1 : 0);
    for (const QString &fallo : dialogos->fallos())
        std::printf("fallo=%s\n", qPrintable(fallo));
    return 0;
}
