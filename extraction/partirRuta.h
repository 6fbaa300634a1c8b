#pragma once

#include <QByteArray>
#include <QString>

// A path's folder ("." when it names none, "/" for an entry of the root) and its last
// component, for native paths and for the program's own texts alike.
void partirRuta(const QByteArray &ruta, QByteArray &carpeta, QByteArray &nombre);
void partirRuta(const QString &ruta, QString &carpeta, QString &nombre);

QString carpetaDeRuta(const QString &ruta);
QString nombreDeRuta(const QString &ruta);
