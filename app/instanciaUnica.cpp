/*
 * Settles at construction whether this process holds the lock for a settings folder, and lets
 * later starts reach the one that does. The holder listens on the path rutaSocket() derives from
 * the folder; another instance computes the same path and connects to it in avisarALaPrimera(). No
 * bytes are exchanged: the connection itself is the request, and it runs the callback left by
 * alPedirVentana(). The lock has to come before the socket, because the constructor removes
 * whatever stands at that path.
 */
#include "instanciaUnica.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QMessageBox>
#include <QWidget>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// Two spellings of one folder, such as one through a symbolic link, must end in the same key.
// canonicalFilePath() is empty for a folder that does not exist, hence the cleaned path.
QString carpetaCanonica(const QString &carpeta)
{
    const QString canonica = QFileInfo(carpeta).canonicalFilePath();
    return canonica.isEmpty() ? QDir::cleanPath(carpeta) : canonica;
}

QString clave(const QString &carpetaAjustes)
{
    // 24 hex digits are 96 bits of the digest: enough to tell folders apart, and short, as a Unix
    // socket path has room for only about a hundred bytes.
    return QString::fromLatin1(
        QCryptographicHash::hash(carpetaCanonica(carpetaAjustes).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(24));
}

QString carpetaEjecucion()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

} // namespace

QString InstanciaUnica::rutaSocket(const QString &carpetaAjustes)
{
    return carpetaEjecucion() + QStringLiteral("/tolvenir-") + clave(carpetaAjustes)
           + QStringLiteral(".socket");
}

InstanciaUnica::InstanciaUnica(const QString &carpetaAjustes) : socket(rutaSocket(carpetaAjustes))
{
    // Beside the settings, so that two users sharing a folder see each other; where the folder
    // takes no new file (or is not there yet), this user's own.
    const QString junto = QDir(carpetaAjustes).filePath(QStringLiteral(".tolvenir-ventana.lock"));
    const QString propio = carpetaEjecucion() + QStringLiteral("/tolvenir-") + clave(carpetaAjustes)
                           + QStringLiteral(".lock");
    for (const QString &ruta : {junto, propio}) {
        bloqueo = std::make_unique<QLockFile>(ruta);
        // A lock left by a process that is gone is taken over.
        bloqueo->setStaleLockTime(0);
        if (bloqueo->tryLock(0)) {
            esPrimera = true;
            break;
        }
        // Held by another process: that settles it. Other errors, such as a folder without write
        // permission, go on to propio.
        if (bloqueo->error() == QLockFile::LockFailedError)
            break;
    }
    if (!esPrimera) {
        // Neither could be made: no other window can be told apart either.
        esPrimera = bloqueo->error() != QLockFile::LockFailedError;
        return;
    }
    servidor = std::make_unique<QLocalServer>();
    servidor->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours: a socket at the path is a leftover.
    QLocalServer::removeServer(socket);
    servidor->listen(socket);
    connect(servidor.get(), &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections.
        while (QLocalSocket *conexion = servidor->nextPendingConnection()) {
            conexion->deleteLater();
            if (mostrarVentana)
                mostrarVentana();
        }
    });
}

InstanciaUnica::~InstanciaUnica()
{
    if (servidor)
        servidor->close();
}

bool InstanciaUnica::avisarALaPrimera() const
{
    QLocalSocket conexion;
    conexion.connectToServer(socket);
    if (!conexion.waitForConnected(2000))
        return false;
    conexion.disconnectFromServer();
    return true;
}

void InstanciaUnica::alPedirVentana(std::function<void()> mostrar)
{
    mostrarVentana = std::move(mostrar);
}

void traerAlFrente(QWidget &ventana)
{
    // Clears only the minimised bit, so a maximised window comes back maximised.
    ventana.setWindowState((ventana.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    ventana.show();
    ventana.raise();
    ventana.activateWindow();
}

int mostrarVentanaAbierta(const InstanciaUnica &instancia, const QString &carpetaAjustes)
{
    if (instancia.avisarALaPrimera())
        return 0;
    QMessageBox::information(nullptr, QStringLiteral("Information"),
                             QStringLiteral("Ya hay una ventana de Tolvenir abierta con los ajustes "
                                            "de %1. Ciérrela antes de abrir otra.")
                                 .arg(QDir::toNativeSeparators(carpetaAjustes)));
    return 1;
}
