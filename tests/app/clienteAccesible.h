#pragma once

// The questions a screen reader asks over the accessibility bus (AT-SPI), on a D-Bus
// connection of the caller's own: they travel through the bus daemon as another process's
// would, and an application answers them only when its user-interface thread handles events.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>

// An accessible object: the bus name of its application and its path there.
struct ObjetoAccesible {
    QString bus;
    QString ruta;
};

// The address of the accessibility bus, asked of its launcher on the session bus (which
// starts it then); empty, with the reason in error, when it cannot be had.
QString direccionBusAccesible(QString &error);

class ClienteAccesible {
public:
    // A screen reader gives up on a call after about a second (libatspi after 800 ms) and
    // takes the application for hung. Every call here waits that long for its answer; what
    // counts is that an answer comes at all before the reader gives up, not how soon.
    static constexpr int esperaMs = 1000;

    // The registry, whose children are the applications on the bus.
    static ObjetoAccesible registro();

    // modo: QDBus::Block from a thread of its own, QDBus::BlockWithGui from the thread of the
    // application being asked (it must answer meanwhile).
    ClienteAccesible(const QString &direccion, const QString &nombreConexion, QDBus::CallMode modo);
    ~ClienteAccesible();
    ClienteAccesible(const ClienteAccesible &) = delete;
    ClienteAccesible &operator=(const ClienteAccesible &) = delete;

    // Each sets error (the bus's error name and message; a call unanswered in time gets
    // org.freedesktop.DBus.Error.NoReply) and returns an empty value when the call fails.
    QString nombre(const ObjetoAccesible &objeto, QString &error);
    QList<ObjetoAccesible> hijos(const ObjetoAccesible &objeto, QString &error);
    ObjetoAccesible hijo(const ObjetoAccesible &objeto, int indice, QString &error);

private:
    QList<QVariant> llamar(const ObjetoAccesible &objeto, const QString &interfaz,
                           const QString &metodo, const QList<QVariant> &argumentos, QString &error);

    QString nombreConexion;
    QDBusConnection conexion;
    QDBus::CallMode modo;
};
