/*
 * Turns the command line into an ArgumentosTarea and holds the help text that describes it. A
 * single pass collects flags and values in whatever order they come; only afterwards are the
 * combinations checked and the action chosen, so the order of the options does not change the
 * result unless one is repeated. Each refusal leaves its reason in error and returns nullopt,
 * while a successful read leaves error as it was.
 */
#include "argumentosTarea.h"

std::optional<ArgumentosTarea> leerArgumentosTarea(const QStringList &argumentos, QString &error)
{
    ArgumentosTarea resultado;
    bool ayuda = false;
    bool version = false;
    bool simular = false;
    // Kept apart from resultado.manifiesto until the loop ends, because both options name a
    // manifest and the checks below must tell --verificar from --manifiesto.
    QString verificar;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString &argumento = argumentos.at(i);
        if (argumento == QLatin1String("--help") || argumento == QLatin1String("-h")) {
            ayuda = true;
        } else if (argumento == QLatin1String("--version")) {
            version = true;
        } else if (argumento == QLatin1String("--simular")) {
            simular = true;
        } else if (argumento == QLatin1String("--carpeta") || argumento == QLatin1String("--log")
                   || argumento == QLatin1String("--manifiesto")
                   || argumento == QLatin1String("--verificar")
                   || argumento == QLatin1String("--destino")) {
            // An empty value is refused like a missing one, so after the loop an empty string can
            // only mean that the option was not given. A value that looks like an option is taken
            // as it is: in "--log --simular" the log file is named "--simular".
            if (i + 1 >= argumentos.size() || argumentos.at(i + 1).isEmpty()) {
                error = QStringLiteral("Falta el valor de %1.").arg(argumento);
                return std::nullopt;
            }
            // Advancing i here steps over the value, so the loop does not read it as an option. An
            // option given twice keeps its last value.
            const QString &valor = argumentos.at(++i);
            if (argumento == QLatin1String("--carpeta"))
                resultado.carpeta = valor;
            else if (argumento == QLatin1String("--log"))
                resultado.ficheroLog = valor;
            else if (argumento == QLatin1String("--manifiesto"))
                resultado.manifiesto = valor;
            else if (argumento == QLatin1String("--destino"))
                resultado.destino = valor;
            else
                verificar = valor;
        } else {
            // This ends the reading at once, so an unknown argument is an error even beside
            // --help.
            error = QStringLiteral("Argumento desconocido: %1").arg(argumento);
            return std::nullopt;
        }
    }
    // Help and version come before the checks on combinations: "--help --simular --log x" shows
    // the help instead of an error. With both flags, help wins.
    if (ayuda || version) {
        resultado.accion = ayuda ? ArgumentosTarea::Accion::ayuda : ArgumentosTarea::Accion::version;
        return resultado;
    }
    if (!resultado.destino.isEmpty() && verificar.isEmpty()) {
        error = QStringLiteral("--destino solo acompaña a --verificar.");
        return std::nullopt;
    }
    // By now a destino, if there is one, comes with --verificar, so it is left out of the options
    // refused here.
    if (!verificar.isEmpty()) {
        if (simular || !resultado.carpeta.isEmpty() || !resultado.ficheroLog.isEmpty()
            || !resultado.manifiesto.isEmpty()) {
            error = QStringLiteral("--verificar no admite más opciones: solo lee el manifiesto y "
                                   "los ficheros que nombra.");
            return std::nullopt;
        }
        // The file to check travels in the same field as the one a run would write; accion tells
        // the reader of the structure which of the two it is.
        resultado.accion = ArgumentosTarea::Accion::verificar;
        resultado.manifiesto = verificar;
    } else if (simular) {
        // --carpeta is allowed here, since a simulation still reads the settings, the query and
        // the assignment list.
        if (!resultado.ficheroLog.isEmpty() || !resultado.manifiesto.isEmpty()) {
            error = QStringLiteral("--simular no escribe nada: no admite --log ni --manifiesto.");
            return std::nullopt;
        }
        resultado.accion = ArgumentosTarea::Accion::simular;
    }
    // With neither --verificar nor --simular, accion keeps its initial value, ejecutar; an empty
    // argument list is therefore a valid request for a full run.
    return resultado;
}

QString textoAyudaTarea()
{
    // This text repeats by hand what other code decides, so they must change together: the options
    // and combinations accepted above, the column names and outcomes in columnasManifiesto.h, and
    // the exit statuses. A stopped run ends with 128 plus the signal's number, hence 130 for
    // Ctrl+C (128 + 2) and 143 for TERM (128 + 15).
    return QStringLiteral(
        "Uso: tolvenir-tarea [--carpeta CARPETA] [--log FICHERO] [--manifiesto FICHERO]\n"
        "       tolvenir-tarea --simular [--carpeta CARPETA]\n"
        "       tolvenir-tarea --verificar FICHERO [--destino CARPETA]\n"
        "\n"
        "Extrae todos los documentos de la consulta guardada, como \"Ext. Todos\" en tolvenir,\n"
        "sin ventana. Lee tolvenir.INI, sql.txt y asignacion.txt de donde los guarda tolvenir\n"
        "(~/.config/tolvenir si está instalado en /usr u /opt, o si no puede escribir en su propia\n"
        "carpeta; si no, su propia carpeta), o de CARPETA; la contraseña, del almacén protegido\n"
        "de contraseñas. No escribe ninguno.\n"
        "\n"
        "  --carpeta CARPETA     carpeta con tolvenir.INI, sql.txt y asignacion.txt\n"
        "                        ejemplo: tolvenir-tarea --carpeta /srv/contratos\n"
        "  --log FICHERO         añade además cada línea del log al final de FICHERO (UTF-8)\n"
        "                        ejemplo: tolvenir-tarea --log /var/log/contratos.log\n"
        "  --manifiesto FICHERO  escribe en FICHERO (CSV, UTF-8; lo sustituye si existe) una fila\n"
        "                        por registro, con la suma SHA-256 de cada documento escrito,\n"
        "                        según avanza la ejecución\n"
        "                        ejemplo: tolvenir-tarea --manifiesto entrega-2026.csv\n"
        "  --verificar FICHERO   comprueba que los ficheros que nombra el manifiesto FICHERO\n"
        "                        existen y tienen su suma SHA-256; no usa la base de datos\n"
        "                        ejemplo: tolvenir-tarea --verificar entrega-2026.csv\n"
        "  --destino CARPETA     con --verificar: lista además los ficheros de CARPETA (y de sus\n"
        "                        subcarpetas) que el manifiesto no nombra\n"
        "                        ejemplo: tolvenir-tarea --verificar entrega-2026.csv --destino /srv/docs\n"
        "  --simular             ejecuta la consulta y calcula cada ruta sin escribir ni crear\n"
        "                        nada: muestra lo que haría cada registro y un resumen con los\n"
        "                        nombres repetidos, los códigos sin carpeta asignada y las\n"
        "                        carpetas asignadas que no existen\n"
        "                        ejemplo: tolvenir-tarea --simular 2>&1 | less\n"
        "  --help                muestra esta ayuda\n"
        "  --version             muestra la versión\n"
        "\n"
        "Cada línea del log sale por la salida estándar en UTF-8 según se produce; al terminar,\n"
        "un resumen sale por la salida de error. Ctrl+C (o la señal TERM) detiene la ejecución\n"
        "tras el documento en curso; un segundo Ctrl+C, en el acto. Ninguno deja un fichero a\n"
        "medias.\n"
        "\n"
        "Columnas del manifiesto: registro (número en el resultado, desde 1), nombre (del\n"
        "documento), ruta (donde se escribe), resultado (extraido, reemplazado, no_reemplazado,\n"
        "sin_documento o fallido), bytes (escritos), sha256 (de los bytes escritos), copia (ruta\n"
        "de la copia en la carpeta asignada) y resultado_copia (copiado, fallido o sin_carpeta).\n"
        "\n"
        "Estado de salida: 0 si se procesaron todos los registros (con --verificar: si todos los\n"
        "ficheros coinciden); 1 si falló una comprobación, la conexión, la consulta o un registro\n"
        "o una copia (con --verificar: si falta o difiere algún fichero, sobra alguno en la\n"
        "carpeta de --destino o no hay ninguno que verificar); 2 si los argumentos no son\n"
        "válidos o el manifiesto o el log son un fichero del programa o están en uso por otra\n"
        "ejecución; 130 o 143 si Ctrl+C o la señal TERM la detuvo.\n");
}
