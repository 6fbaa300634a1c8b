#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// The folder assignment list: one line code + "=" + folder per row. The code is the text
// before the first "=", the folder the text after it; a line without "=" is a row with an
// empty code whose folder is the whole line. Nothing is trimmed.

QStringView codigoDeLinea(QStringView linea);
QStringView carpetaDeLinea(QStringView linea);

// The folder of the last row whose code equals codigo exactly, followed by one separator;
// empty when no row matches or that row's folder is empty (no assignment). A list without rows
// counts as one blank row. Allocates nothing but the result: it runs once for every record of
// a batch run.
QString obtenerCarpetaDestinoAsignada(const QStringList &lineas, QStringView codigo);

// The lines of a list file: the text ends at its first NUL character; lines end at CR LF, a lone
// CR or a lone LF; a last line without a break counts, a break at the very end adds none.
QStringList lineasDeLista(const QByteArray &bytes);

// Every line followed by CR LF, encoded for the file; 0 bytes for no lines.
QByteArray bytesDeLista(const QStringList &lineas);
