#include "almacenContrasena.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QByteArray>

#include <memory>
#include <sys/stat.h>

namespace {

const SecretSchema *esquema()
{
    static const SecretSchema esquema = [] {
        SecretSchema e{};
        e.name = "org.tolvenir.Contrasena";
        e.flags = SECRET_SCHEMA_NONE;
        e.attributes[0] = {"programa", SECRET_SCHEMA_ATTRIBUTE_STRING};
        e.attributes[1] = {"fichero", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return e;
    }();
    return &esquema;
}

struct LiberarHashTable {
    void operator()(GHashTable *tabla) const { g_hash_table_unref(tabla); }
};

// The attributes that name the entry of one settings file.
class Atributos {
public:
    explicit Atributos(const QString &rutaFicheroIni)
        : fichero(rutaFicheroIni.toUtf8()), tabla(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(tabla.get(), const_cast<char *>("programa"),
                            const_cast<char *>("tolvenir"));
        g_hash_table_insert(tabla.get(), const_cast<char *>("fichero"), fichero.data());
    }
    GHashTable *get() const { return tabla.get(); }

private:
    QByteArray fichero;
    std::unique_ptr<GHashTable, LiberarHashTable> tabla;
};

class Error {
public:
    Error() = default;
    Error(const Error &) = delete;
    Error &operator=(const Error &) = delete;
    ~Error() { g_clear_error(&error); }
    GError **operator&() { return &error; }
    explicit operator bool() const { return error != nullptr; }
    std::string mensaje(const char *porDefecto) const
    {
        return error && error->message && *error->message ? error->message : porDefecto;
    }

private:
    GError *error = nullptr;
};

// Reaches the Secret Service and opens a session with it; libsecret keeps the connection for
// the later calls. A failure here means there is no store to talk to.
SecretService *servicioAbierto(Error &error)
{
    impedirArranqueBusSesion();
    return secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
}

bool conectar(Error &error)
{
    SecretService *servicio = servicioAbierto(error);
    if (!servicio)
        return false;
    g_object_unref(servicio);
    return true;
}

// Storing into the default collection when there is none makes the store ask the user to
// create a keyring; with no default collection there is nowhere to keep the password.
bool hayColeccionPredeterminada(Error &error)
{
    SecretService *servicio = servicioAbierto(error);
    if (!servicio)
        return false;
    SecretCollection *coleccion = secret_collection_for_alias_sync(
        servicio, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    g_object_unref(servicio);
    if (!coleccion)
        return false;
    g_object_unref(coleccion);
    return true;
}

bool &busDesactivado()
{
    static bool desactivado = false;
    return desactivado;
}

} // namespace

void impedirArranqueBusSesion()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // The bus that a session started with systemd or dbus-user-session leaves at the standard
    // place is the session's own: GLib finds it there.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat datos {};
        if (::stat((runtime + "/bus").constData(), &datos) == 0 && S_ISSOCK(datos.st_mode))
            return;
    }
    // No session: GLib and libdbus would start one with dbus-launch, and a keyring daemon with
    // it, both outliving us. This address reaches nothing and starts nothing.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    busDesactivado() = true;
}

QString motivoAlmacenNoDisponible()
{
    Error error;
    if (conectar(error))
        return {};
    // GLib's words for the address set above would only puzzle.
    if (busDesactivado())
        return QStringLiteral("no hay sesión de escritorio (DBUS_SESSION_BUS_ADDRESS no está definida)");
    return QString::fromStdString(error.mensaje("No hay almacén de contraseñas"));
}

std::optional<QString> leerContrasenaAlmacen(const QString &rutaFicheroIni)
{
    Error error;
    if (!conectar(error))
        return std::nullopt;
    const Atributos atributos(rutaFicheroIni);
    gchar *contrasena = secret_password_lookupv_sync(esquema(), atributos.get(), nullptr, &error);
    if (!contrasena)
        return std::nullopt;
    QString resultado = QString::fromUtf8(contrasena);
    secret_password_free(contrasena);
    return resultado;
}

void guardarContrasenaAlmacen(const QString &rutaFicheroIni, const QString &contrasena)
{
    Error error;
    if (!conectar(error))
        throw ErrorAlmacenNoDisponible(error.mensaje("No hay almacén de contraseñas"));
    const Atributos atributos(rutaFicheroIni);
    if (!contrasena.isEmpty() && !hayColeccionPredeterminada(error))
        throw ErrorAlmacenNoDisponible(error.mensaje("El almacén de contraseñas no tiene un depósito "
                                                     "predeterminado"));
    if (contrasena.isEmpty()) {
        // No entry reads the same as an empty one, and removing needs no collection, so a
        // store that cannot create its default collection still lets an empty box be saved.
        secret_password_clearv_sync(esquema(), atributos.get(), nullptr, &error);
        if (error)
            throw std::runtime_error(
                error.mensaje("No se pudo borrar la contraseña del almacén de contraseñas"));
        return;
    }
    const QByteArray etiqueta =
        QStringLiteral("Tolvenir: contraseña de la base de datos (%1)").arg(rutaFicheroIni).toUtf8();
    const QByteArray valor = contrasena.toUtf8();
    if (!secret_password_storev_sync(esquema(), atributos.get(), SECRET_COLLECTION_DEFAULT,
                                     etiqueta.constData(), valor.constData(), nullptr, &error))
        throw std::runtime_error(
            error.mensaje("No se pudo guardar la contraseña en el almacén de contraseñas"));
}
