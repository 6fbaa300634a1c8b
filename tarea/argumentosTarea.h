#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What tolvenir-tarea was asked to do.
struct ArgumentosTarea {
    enum class Accion { ejecutar, simular, verificar, ayuda, version };
    Accion accion = Accion::ejecutar;
    QString carpeta;  // where tolvenir.INI, sql.txt and asignacion.txt lie; empty: our own
    QString ficheroLog;
    QString manifiesto;  // written by the run; or read, with Accion::verificar
    QString destino;     // with Accion::verificar: files there the manifest does not name are listed
};

// Reads the arguments (without the program's name). On wrong usage returns nullopt and puts
// the reason into error.
std::optional<ArgumentosTarea> leerArgumentosTarea(const QStringList &argumentos, QString &error);

QString textoAyudaTarea();
