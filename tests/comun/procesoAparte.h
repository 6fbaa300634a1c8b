#pragma once

// Runs a piece of a test in a child process, as root or as the unprivileged user "nobody", so
// that permissions hold as they do for any user and a kill can be tried without ending the
// test. Needs root to become "nobody".

#include <QByteArray>
#include <QString>
#include <functional>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// What tarea returned in the child; "<killed>" when the child died of a signal, "<no nobody>"
// when it could not become "nobody".
inline QString enProcesoAparte(bool comoNadie, const std::function<QString()> &tarea)
{
    int tubo[2];
    if (::pipe(tubo) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        ::close(tubo[0]);
        QByteArray salida;
        const passwd *nadie = ::getpwnam("nobody");
        const group *grupo = ::getgrnam("nogroup");
        if (comoNadie
            && (!nadie || !grupo || ::setgroups(0, nullptr) != 0
                || ::setresgid(grupo->gr_gid, grupo->gr_gid, grupo->gr_gid) != 0
                || ::setresuid(nadie->pw_uid, nadie->pw_uid, nadie->pw_uid) != 0)) {
            salida = "<no nobody>";
        } else {
            try {
                salida = tarea().toUtf8();
            } catch (const std::exception &e) {
                salida = QByteArray("<exception> ") + e.what();
            }
        }
        for (qsizetype hecho = 0; hecho < salida.size();) {
            const ssize_t n = ::write(tubo[1], salida.constData() + hecho, size_t(salida.size() - hecho));
            if (n <= 0)
                break;
            hecho += n;
        }
        ::_exit(0);
    }
    ::close(tubo[1]);
    QByteArray leido;
    char bloque[4096];
    ssize_t n;
    while ((n = ::read(tubo[0], bloque, sizeof bloque)) > 0)
        leido.append(bloque, n);
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    if (WIFSIGNALED(estado))
        return QStringLiteral("<killed>");
    return QString::fromUtf8(leido);
}

// The exFAT drive mounted through FUSE that scripts/probar.sh prepares; empty when there is
// none (the test then skips with a message).
inline QString carpetaExfat()
{
    return qEnvironmentVariable("TOLVENIR_EXFAT");
}
