#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// CSV as RFC 4180 has it: fields separated by commas, records ended by CR LF, a field holding a
// comma, a quote or a line break put between quotes with its quotes doubled. UTF-8.

QByteArray filaCsv(const QStringList &campos);

// The records of a CSV text (a UTF-8 byte-order mark is skipped; a last record without its line
// break is taken as well). nullopt, with the reason in error, when a quote is left open or
// stray text follows a closing quote.
std::optional<QList<QStringList>> leerCsv(const QByteArray &texto, QString &error);
