#include "textoFichero.h"

#include "windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace {
constexpr QByteArrayView marcaUtf16Le("\xFF\xFE");
constexpr QByteArrayView marcaUtf16Be("\xFE\xFF");

QString decodificarUtf16(QByteArrayView bytes, bool bigEndian)
{
    QString texto(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        texto[i] = QChar(bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
    }
    return texto;
}
} // namespace

QString decodificarTexto(const QByteArray &bytes)
{
    if (bytes.startsWith(marcaOrdenUtf8))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(marcaOrdenUtf8.size()));
    // As Notepad saves "Unicode" text.
    if (bytes.startsWith(marcaUtf16Le) || bytes.startsWith(marcaUtf16Be))
        return decodificarUtf16(QByteArrayView(bytes).sliced(2), bytes.startsWith(marcaUtf16Be));
    return decodificarWindows1252(bytes);
}

QByteArray codificarTexto(const QString &texto)
{
    if (std::optional<QByteArray> bytes = codificarWindows1252(texto))
        return *std::move(bytes);
    return marcaOrdenUtf8.toByteArray() + texto.toUtf8();
}

bool cabeEnWindows1252(const QString &texto)
{
    return codificarWindows1252(texto).has_value();
}

QByteArray leerFicheroCompleto(const QString &ruta)
{
    QFile fichero(ruta);
    if (fichero.open(QIODevice::ReadOnly)) {
        QByteArray datos = fichero.readAll();
        if (fichero.error() == QFileDevice::NoError)
            return datos;
    }
    throw std::runtime_error(QStringLiteral("Cannot open file %1").arg(ruta).toStdString());
}

void escribirFicheroCompleto(const QString &ruta, const QByteArray &datos,
                             const QString &mensajeError)
{
    const auto error = [&] { return ErrorEscrituraFichero(mensajeError.arg(ruta).toStdString()); };

    // Replacing through a rename would go round a read-only file; it must refuse as a direct
    // write would. A file that grants writing to nobody is read-only to root as well.
    const QFileInfo info(ruta);
    const QFileDevice::Permissions escritura =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.exists()
        && (!info.isFile() || !info.isWritable() || !(info.permissions() & escritura)))
        throw error();

    QSaveFile fichero(ruta);
    // A folder that takes no new file (a system folder) may hold files this user may write.
    fichero.setDirectWriteFallback(true);
    if (!fichero.open(QIODevice::WriteOnly) || fichero.write(datos) != datos.size()
        || !fichero.commit())
        throw error();
}
