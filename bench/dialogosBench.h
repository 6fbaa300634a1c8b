/*
 * Stands in for the window's dialog boxes so that a benchmark can run unattended. A question is
 * answered at once with true; the other boxes pass one of their strings to fallar, which prints it
 * to stderr with the application's name and ends the process with code 1.
 */
#pragma once

#include "Dialogos.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

// Says Yes to the run's question; any other box ends the benchmark.
class DialogosBench : public Dialogos {
public:
    void error(const QString &texto) override { fallar(texto); }
    bool errorAlCerrar(const QString &texto) override { return fallar(texto), false; }
    void mensaje(TipoMensaje, const QString &texto) override { fallar(texto); }
    bool pregunta(const QString &) override { return true; }
    QString abrirFichero(const QString &t, const QString &, int &, const QString &) override { return fallar(t), QString(); }
    QString guardarFichero(const QString &, int &, const QString &n) override { return fallar(n), QString(); }
    QString elegirCarpeta(const QString &i) override { return fallar(i), QString(); }
    std::optional<QString> pedirTexto(const QString &, const QString &e, const QString &) override
    {
        return fallar(e), std::nullopt;
    }
    std::optional<std::pair<QString, QString>> login(const QString &n, const QString &) override
    {
        return fallar(n), std::nullopt;
    }

private:
    // Since this never returns, the values after the comma in its callers (false, QString(),
    // nullopt) are never handed back; they only satisfy the return types.
    [[noreturn]] static void fallar(const QString &texto)
    {
        std::fprintf(stderr, "%s: unexpected box: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(texto));
        std::exit(1);
    }
};
