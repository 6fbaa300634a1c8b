#pragma once

#include <QByteArray>
#include <QString>

// A path's folder ("." when it names none, "/" for an entry of the root) and its last
// component, for native paths and for the program's own texts alike.
void partirRuta(const QByteArray &ruta, QByteArray &carpeta, QByteArray &nombre);
void partirRuta(const QString &ruta, QString &carpeta, QString &nombre);

QString carpetaDeRuta(const QString &ruta);
QString nombreDeRuta(const QString &ruta);

// Puts in carpeta its parent folder, for a walk up to the nearest folder that is there (a folder
// a dry run would make lies on that one's drive); false, carpeta unchanged, at "/" and at ".".
bool subirCarpeta(QByteArray &carpeta);
