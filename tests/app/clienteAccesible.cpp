/*
 * Asks AT-SPI questions through D-Bus calls and turns the replies into plain values. A caller
 * first gets the bus address through the session bus, opens a named connection to it, and walks
 * down from the registry's object: each reference returned can be the target of the next question.
 * The questions share one call routine, which reports a failure as an empty argument list plus an
 * error text. Success leaves that text untouched, so a caller that tests it must clear it
 * beforehand.
 */
#include "clienteAccesible.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString interfazAccesible = QStringLiteral("org.a11y.atspi.Accessible");

ObjetoAccesible leerReferencia(const QDBusArgument &argumento)
{
    // On the bus a reference is a struct of bus name and object path; the reads must keep that
    // order.
    ObjetoAccesible objeto;
    QDBusObjectPath ruta;
    argumento.beginStructure();
    argumento >> objeto.bus >> ruta;
    argumento.endStructure();
    objeto.ruta = ruta.path();
    return objeto;
}

} // namespace

QString direccionBusAccesible(QString &error)
{
    QDBusConnection sesion = QDBusConnection::sessionBus();
    if (!sesion.isConnected()) {
        error = QStringLiteral("no D-Bus session bus: ") + sesion.lastError().message();
        return {};
    }
    // The first question starts the launcher, and it starts the bus: that may take a while
    // on a loaded machine.
    const QDBusMessage respuesta = sesion.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 60000);
    // A reply without arguments is refused too, because constFirst() below needs a list that is
    // not empty.
    if (respuesta.type() != QDBusMessage::ReplyMessage || respuesta.arguments().isEmpty()) {
        error = respuesta.errorName() + QStringLiteral(": ") + respuesta.errorMessage();
        return {};
    }
    const QString direccion = respuesta.arguments().constFirst().toString();
    // An empty address in a valid reply is also a failure, so the empty return value still comes
    // with a reason.
    if (direccion.isEmpty())
        error = QStringLiteral("the launcher started no bus");
    return direccion;
}

ObjetoAccesible ClienteAccesible::registro()
{
    return {QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
}

ClienteAccesible::ClienteAccesible(const QString &direccion, const QString &nombreConexion_,
                                   QDBus::CallMode modo_)
    : nombreConexion(nombreConexion_),
      conexion(QDBusConnection::connectToBus(direccion, nombreConexion_)), modo(modo_)
{
}

ClienteAccesible::~ClienteAccesible()
{
    // Qt keeps connections by name: without this, a later client with the same name would get the
    // old connection back.
    QDBusConnection::disconnectFromBus(nombreConexion);
}

QList<QVariant> ClienteAccesible::llamar(const ObjetoAccesible &objeto, const QString &interfaz,
                                         const QString &metodo, const QList<QVariant> &argumentos,
                                         QString &error)
{
    QDBusMessage llamada = QDBusMessage::createMethodCall(objeto.bus, objeto.ruta, interfaz, metodo);
    llamada.setArguments(argumentos);
    const QDBusMessage respuesta = conexion.call(llamada, modo, esperaMs);
    // Since an empty reply counts as failed, callers may read constFirst() whenever the list is
    // not empty.
    if (respuesta.type() != QDBusMessage::ReplyMessage || respuesta.arguments().isEmpty()) {
        error = metodo + QStringLiteral(" on ") + objeto.bus + objeto.ruta + QStringLiteral(": ")
                + respuesta.errorName() + QStringLiteral(": ") + respuesta.errorMessage();
        return {};
    }
    return respuesta.arguments();
}

QString ClienteAccesible::nombre(const ObjetoAccesible &objeto, QString &error)
{
    const QList<QVariant> r = llamar(objeto, QStringLiteral("org.freedesktop.DBus.Properties"),
                                     QStringLiteral("Get"), {interfazAccesible, QStringLiteral("Name")},
                                     error);
    // Get wraps the property in a variant, which is unwrapped before the conversion. An empty name
    // and a failed call look alike here; only error tells them apart.
    return r.isEmpty() ? QString() : r.constFirst().value<QDBusVariant>().variant().toString();
}

QList<ObjetoAccesible> ClienteAccesible::hijos(const ObjetoAccesible &objeto, QString &error)
{
    const QList<QVariant> r = llamar(objeto, interfazAccesible, QStringLiteral("GetChildren"), {}, error);
    QList<ObjetoAccesible> lista;
    if (r.isEmpty())
        return lista;
    // The array of structs arrives still marshalled, so it is walked by hand, one reference at a
    // time.
    const QDBusArgument argumento = r.constFirst().value<QDBusArgument>();
    argumento.beginArray();
    while (!argumento.atEnd())
        lista.append(leerReferencia(argumento));
    argumento.endArray();
    return lista;
}

ObjetoAccesible ClienteAccesible::hijo(const ObjetoAccesible &objeto, int indice, QString &error)
{
    const QList<QVariant> r =
        llamar(objeto, interfazAccesible, QStringLiteral("GetChildAtIndex"), {indice}, error);
    // A failed call gives an object with empty bus and path.
    return r.isEmpty() ? ObjetoAccesible() : leerReferencia(r.constFirst().value<QDBusArgument>());
}
