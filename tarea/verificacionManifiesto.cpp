/*
 * Compares the files on disk with what a run's manifest says was written. verificarManifiesto
 * reads the whole manifest, ficherosEscritos turns its rows into one expected size and digest for
 * each path, and comprobarFichero holds each of them against the disk. When a destination folder
 * is given, ficherosSobrantes also looks there for files that the manifest does not name. Findings
 * and the closing count go to salida, and reasons for giving up go to errores.
 */
#include "verificacionManifiesto.h"

#include "columnasManifiesto.h"
#include "csv.h"
#include "lineaSalida.h"
#include "nombreDocumento.h"
#include "sha256.h"

#include <QByteArrayView>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A file that the run wrote, with what it wrote into it.
struct FicheroEscrito {
    // The document's own path or that of its copy, as the row spells it.
    QString ruta;
    qint64 bytes = 0;
    QByteArray sha256;
};

// The values index the array of counts in verificarManifiesto: another state needs a longer array
// there and a case in its switch.
enum class Estado { coincide, falta, distinto, ilegible };

struct Comprobacion {
    Estado estado;
    // Empty for coincide and falta, which are reported without a detail.
    QString detalle;
};

QString textoError(int numeroError)
{
    return QString::fromLocal8Bit(std::strerror(numeroError));
}

bool esResultado(const QString &valor)
{
    using namespace manifiesto;
    return valor == extraido || valor == reemplazado || valor == noReemplazado
           || valor == sinDocumento || valor == fallido;
}

// The digits are checked first because toLongLong alone would also take a sign or surrounding
// spaces: "+12", " 12" and "-1" are refused. A number too large for qint64 passes the digits but
// fails the conversion.
std::optional<qint64> leerBytes(const QString &valor)
{
    const bool cifras = !valor.isEmpty() && std::all_of(valor.cbegin(), valor.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    bool bien = false;
    const qint64 bytes = cifras ? valor.toLongLong(&bien) : 0;
    return bien ? std::optional<qint64>(bytes) : std::nullopt;
}

// Lower case only: the digest is later compared byte by byte with that of Sha256, which is in
// lower case, so an upper-case one would never match.
bool esSha256(const QString &valor)
{
    return valor.size() == 64 && std::all_of(valor.cbegin(), valor.cend(), [](QChar c) {
               return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                      || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
           });
}

// The line (from 1) on which the text stops being UTF-8, or 0 when it all is. A line break is
// never part of a multi-byte sequence, so each line can be checked on its own.
qsizetype lineaNoUtf8(const QByteArray &texto)
{
    qsizetype linea = 1;
    for (qsizetype inicio = 0; inicio < texto.size(); ++linea) {
        qsizetype fin = texto.indexOf('\n', inicio);
        // The last line may lack its break. It then ends with the text, and inicio moves past the
        // end, which stops the loop.
        if (fin < 0)
            fin = texto.size();
        if (!QByteArrayView(texto.constData() + inicio, fin - inicio).isValidUtf8())
            return linea;
        inicio = fin + 1;
    }
    return 0;
}

// The files that the manifest's rows name as written, each once: a name that occurs again was
// written again by a later record, whose row then tells what the file must hold. nullopt, with
// the reason in error, when the text is not a manifest.
std::optional<QList<FicheroEscrito>> ficherosEscritos(const QByteArray &texto, QString &error,
                                                      QStringList &nombrados)
{
    using namespace manifiesto;
    // Checked on the raw bytes, before leerCsv makes strings of them, while the line can still be
    // named.
    if (const qsizetype linea = lineaNoUtf8(texto)) {
        error = QStringLiteral("la línea %1 no es texto UTF-8").arg(linea);
        return std::nullopt;
    }
    const std::optional<QList<QStringList>> filas = leerCsv(texto, error);
    if (!filas)
        return std::nullopt;
    QStringList cabecera;
    for (const QLatin1String nombre : nombresColumnas)
        cabecera.append(nombre);
    if (filas->isEmpty()) {
        error = QStringLiteral("está vacío");
        return std::nullopt;
    }
    // The header must match in names, number and order: the rows below are read by the position of
    // each column.
    if (filas->first() != cabecera) {
        error = QStringLiteral("la primera línea no es %1").arg(cabecera.join(QLatin1Char(',')));
        return std::nullopt;
    }
    QList<FicheroEscrito> ficheros;
    // Where each path stands in ficheros. A path that comes again replaces its entry in place: A
    // with 10 bytes, B, then A with 20 bytes leaves A with 20 and B, in that order.
    QHash<QString, qsizetype> posiciones;
    const auto anotar = [&](const FicheroEscrito &fichero) {
        const auto hallado = posiciones.constFind(fichero.ruta);
        if (hallado != posiciones.cend()) {
            ficheros[*hallado] = fichero;
        } else {
            posiciones.insert(fichero.ruta, ficheros.size());
            ficheros.append(fichero);
        }
    };
    qsizetype linea = 1;
    for (const QStringList &fila : *filas) {
        const qsizetype lineaFila = linea;
        // A field's line breaks are lines of the file as well.
        linea += 1 + std::accumulate(fila.cbegin(), fila.cend(), qsizetype(0),
                                     [](qsizetype n, const QString &campo) {
                                         return n + campo.count(QLatin1Char('\n'));
                                     });
        if (lineaFila == 1 || fila == QStringList{QString()})
            continue;  // the header, and a blank line
        // This must come before any access by column, since at() needs an index within the row.
        if (fila.size() != numeroColumnas) {
            error = QStringLiteral("la línea %1 tiene %2 campos, no %3")
                        .arg(lineaFila)
                        .arg(fila.size())
                        .arg(int(numeroColumnas));
            return std::nullopt;
        }
        const auto noValido = [&](Columna columna) {
            error = QStringLiteral("la línea %1 no tiene un valor válido en %2: \"%3\"")
                        .arg(lineaFila)
                        .arg(nombresColumnas[columna], textoVisible(fila.at(columna)));
            return std::nullopt;
        };
        const QString &resultadoFila = fila.at(resultado);
        if (!esResultado(resultadoFila))
            return noValido(resultado);
        // Gathered before the rows that wrote nothing are skipped: a file that the run found and
        // did not replace is named by its row, and so must not be reported as left over.
        for (const Columna columna : {ruta, copia})
            if (!fila.at(columna).isEmpty())
                nombrados.append(fila.at(columna));
        // Only these two results wrote a document; for the others, size, digest and copy are not
        // looked at.
        if (resultadoFila != extraido && resultadoFila != reemplazado)
            continue;
        const std::optional<qint64> bytesFila = leerBytes(fila.at(bytes));
        if (fila.at(ruta).isEmpty())
            return noValido(ruta);
        if (!bytesFila)
            return noValido(bytes);
        if (!esSha256(fila.at(sha256)))
            return noValido(sha256);
        const QString &copiaFila = fila.at(resultadoCopia);
        if (!copiaFila.isEmpty() && copiaFila != copiado && copiaFila != copiaFallida
            && copiaFila != sinCarpeta)
            return noValido(resultadoCopia);
        // A copy that was made is checked on disk like the document, so its path is required.
        if (copiaFila == copiado && fila.at(copia).isEmpty())
            return noValido(copia);
        const QByteArray suma = fila.at(sha256).toLatin1();
        anotar({fila.at(ruta), *bytesFila, suma});
        // The copy must hold the same bytes as the document, so one row can give two files to
        // check.
        if (copiaFila == copiado)
            anotar({fila.at(copia), *bytesFila, suma});
    }
    return ficheros;
}

// Whatever stands at the path: followed as a user would follow it, links included.
Comprobacion comprobarFichero(const FicheroEscrito &fichero, std::vector<char> &bloque)
{
    // O_NONBLOCK: a pipe standing there must not hold the check up.
    const int descriptor = ::open(QFile::encodeName(fichero.ruta).constData(),
                                  O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        const int numeroError = errno;
        // Nothing stands there: a name is missing, a link leads nowhere, or a part of the path is
        // not a folder. Other errors, such as a denied permission, do not prove that the file is
        // gone.
        if (numeroError == ENOENT || numeroError == ENOTDIR)
            return {Estado::falta, {}};
        return {Estado::ilegible, textoError(numeroError)};
    }
    // Each return from here on passes through this, so the descriptor is closed once. The argument
    // is built before the close, so errno is turned into text before close could change it.
    const auto resultado = [descriptor](Comprobacion comprobacion) {
        ::close(descriptor);
        return comprobacion;
    };
    struct stat datos {};
    if (::fstat(descriptor, &datos) != 0)
        return resultado({Estado::ilegible, textoError(errno)});
    // Opening a folder for reading succeeds, so folders have to be told apart here.
    if (S_ISDIR(datos.st_mode))
        return resultado({Estado::ilegible, QStringLiteral("es una carpeta")});
    if (!S_ISREG(datos.st_mode))
        return resultado({Estado::ilegible, QStringLiteral("no es un fichero regular")});
    const auto tamanoDistinto = [&](qint64 tamano) {
        return resultado({Estado::distinto, QStringLiteral("%1 bytes, el manifiesto dice %2")
                                                .arg(tamano)
                                                .arg(fichero.bytes)});
    };
    // A wrong size settles the matter without reading the file.
    if (datos.st_size != fichero.bytes)
        return tamanoDistinto(datos.st_size);
    Sha256 suma;
    qint64 leidos = 0;
    for (;;) {
        // The block must not be empty: a read of zero bytes returns 0, which would pass for the
        // end of the file.
        const ssize_t n = ::read(descriptor, bloque.data(), bloque.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return resultado({Estado::ilegible, textoError(errno)});
        if (n == 0)
            break;
        suma.anadir(bloque.data(), n);
        leidos += n;
    }
    // It may have changed while being read.
    if (leidos != fichero.bytes)
        return tamanoDistinto(leidos);
    const QByteArray hallada = suma.resultadoHex();
    if (hallada != fichero.sha256)
        return resultado({Estado::distinto, QStringLiteral("SHA-256 %1, el manifiesto dice %2")
                                                .arg(QString::fromLatin1(hallada),
                                                     QString::fromLatin1(fichero.sha256))});
    return resultado({Estado::coincide, {}});
}

// An inode number is unique only within its file system, so the device belongs to the identity.
struct Identidad {
    dev_t dispositivo;
    ino_t nodo;
    bool operator==(const Identidad &otra) const = default;
};

// QSet finds this through the type of its argument, so it has to stay in the namespace of
// Identidad.
size_t qHash(const Identidad &identidad, size_t semilla = 0)
{
    return qHashMulti(semilla, quint64(identidad.dispositivo), quint64(identidad.nodo));
}

// What stands at ruta, the link itself and what it leads to.
void anotarIdentidades(const QString &ruta, QSet<Identidad> &identidades)
{
    const QByteArray nativa = QFile::encodeName(ruta);
    struct stat datos {};
    // For anything but a link both calls give the same identity, and the set keeps it once. A path
    // where nothing stands adds nothing.
    if (::lstat(nativa.constData(), &datos) == 0)
        identidades.insert({datos.st_dev, datos.st_ino});
    if (::stat(nativa.constData(), &datos) == 0)
        identidades.insert({datos.st_dev, datos.st_ino});
}

// The files under carpeta (its subfolders too, links to folders not followed) that are none of
// those the manifest names, by identity, whatever spelling the manifest used. nullopt when
// the folder cannot be read.
std::optional<QStringList> ficherosSobrantes(const QString &carpeta, const QString &manifiesto,
                                             const QStringList &nombrados)
{
    // Asked beforehand because the iterator just yields no entries for a missing folder, which
    // would look like a folder with nothing left over.
    if (!QFileInfo(carpeta).isDir())
        return std::nullopt;
    QSet<Identidad> conocidos;
    for (const QString &nombrado : nombrados)
        anotarIdentidades(nombrado, conocidos);
    // The manifest may lie in the folder itself, and its rows do not name it.
    anotarIdentidades(manifiesto, conocidos);
    QStringList sobrantes;
    // Hidden and System bring in dot files, pipes and links that lead nowhere, which the iterator
    // would otherwise pass over.
    QDirIterator i(carpeta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDirIterator::Subdirectories);
    while (i.hasNext()) {
        const QString entrada = i.next();
        struct stat datos {};
        // An entry that vanished meanwhile is passed over. lstat does not follow links, so a link
        // to a folder is judged as an entry of its own, not skipped as a folder.
        if (::lstat(QFile::encodeName(entrada).constData(), &datos) != 0 || S_ISDIR(datos.st_mode))
            continue;
        if (!conocidos.contains({datos.st_dev, datos.st_ino}))
            sobrantes.append(entrada);
    }
    // The order in a folder is arbitrary; sorted, the same files give the same output.
    sobrantes.sort();
    return sobrantes;
}

} // namespace

int verificarManifiesto(const QString &ruta, const QString &destino, std::FILE *salida,
                        std::FILE *errores)
{
    QFile fichero(ruta);
    const bool abierto = fichero.open(QIODevice::ReadOnly);
    const QByteArray texto = abierto ? fichero.readAll() : QByteArray();
    // The error is asked for after readAll, which returns what it got when a read fails: a cut
    // manifest must not be checked as if it were whole.
    if (!abierto || fichero.error() != QFileDevice::NoError) {
        escribirLinea(errores, QStringLiteral("Error: no se puede leer el manifiesto %1: %2")
                                   .arg(textoVisible(ruta), fichero.errorString()));
        return 1;
    }
    QString error;
    QStringList nombrados;
    const std::optional<QList<FicheroEscrito>> ficheros = ficherosEscritos(texto, error, nombrados);
    if (!ficheros) {
        escribirLinea(errores, QStringLiteral("Error: %1 no es un manifiesto de tolvenir-tarea: %2.")
                                   .arg(textoVisible(ruta), error));
        return 1;
    }
    // A run that wrote nothing leaves nothing to vouch for: no success to report.
    if (ficheros->isEmpty()) {
        escribirLinea(errores, QStringLiteral("Error: el manifiesto %1 no da ningún fichero por "
                                              "escrito: no hay nada que verificar.")
                                   .arg(textoVisible(ruta)));
        return 1;
    }

    // Large blocks: a run may have written hundreds of gigabytes.
    std::vector<char> bloque(size_t(1) << 20);
    qsizetype cuentas[4] = {};
    for (const FicheroEscrito &escrito : *ficheros) {
        const Comprobacion comprobacion = comprobarFichero(escrito, bloque);
        // Every file is counted, but only those that do not match get a line.
        ++cuentas[int(comprobacion.estado)];
        const QString visible = textoVisible(escrito.ruta);
        switch (comprobacion.estado) {
        case Estado::coincide:
            break;
        case Estado::falta:
            escribirLinea(salida, QStringLiteral("FALTA - ") + visible);
            break;
        case Estado::distinto:
            escribirLinea(salida,
                          QStringLiteral("DISTINTO - %1 - %2").arg(visible, comprobacion.detalle));
            break;
        case Estado::ilegible:
            escribirLinea(salida,
                          QStringLiteral("ILEGIBLE - %1 - %2").arg(visible, comprobacion.detalle));
            break;
        }
    }
    std::optional<QStringList> sobrantes;
    // Without a destination folder sobrantes stays nullopt, and neither the count nor the result
    // takes left-over files into account.
    if (!destino.isEmpty()) {
        sobrantes = ficherosSobrantes(destino, ruta, nombrados);
        if (!sobrantes) {
            escribirLinea(errores, QStringLiteral("Error: la carpeta de destino %1 no existe o no "
                                                  "se puede leer.")
                                       .arg(textoVisible(destino)));
            // The findings on the named files are already printed by now; only the closing count
            // is missing.
            return 1;
        }
        for (const QString &sobrante : *sobrantes)
            escribirLinea(salida, QStringLiteral("SOBRA - ") + textoVisible(sobrante));
    }
    QString cuenta = QStringLiteral("Ficheros verificados: %1; coinciden: %2; faltan: %3; "
                                    "distintos: %4; ilegibles: %5")
                         .arg(ficheros->size())
                         .arg(cuentas[int(Estado::coincide)])
                         .arg(cuentas[int(Estado::falta)])
                         .arg(cuentas[int(Estado::distinto)])
                         .arg(cuentas[int(Estado::ilegible)]);
    // Printed even when the list is empty, so that "sobran: 0" differs from not having looked.
    if (sobrantes)
        cuenta += QStringLiteral("; sobran en %1: %2").arg(textoVisible(destino)).arg(sobrantes->size());
    escribirLinea(salida, cuenta + QLatin1Char('.'));
    // Success takes a match for every file and, if the folder was searched, nothing left over in
    // it.
    const bool bien = cuentas[int(Estado::coincide)] == ficheros->size()
                      && (!sobrantes || sobrantes->isEmpty());
    return bien ? 0 : 1;
}
