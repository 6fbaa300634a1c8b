#pragma once

#include <QString>
#include <QtGlobal>

// What became of one record of a batch run, as its log lines tell it.
struct RegistroProcesado {
    enum class Resultado { extraido, reemplazado, noReemplazado, sinDocumento, fallido };
    // The copy into the assigned folder: none assigned, made, failed (an assigned folder that
    // could not be made among them); or not reached, when the record failed before.
    enum class Copia { sinCarpeta, copiada, fallida, noIntentada };

    qint64 numero = 0;  // in the result, from 1
    QString nombre;     // the document file name; empty when the record failed before it
    QString destino;    // the target path; empty when the record failed before it was known
    Resultado resultado = Resultado::fallido;
    qint64 bytes = 0;   // written: only for extraido and reemplazado
    bool separado = false;
    QString codigo;            // the slice of the name, when separado
    QString carpetaAsignada;   // what the table gives for it, when separado
    Copia copia = Copia::noIntentada;
    QString rutaCopia;         // for copiada and fallida
    // Why a fallida copy could not be made; empty when a file stood there or the record had
    // no document to copy.
    QString errorCopia;
    QString error;             // for fallido
};

// Follows a batch run record by record.
class ObservadorExtraccion {
public:
    virtual ~ObservadorExtraccion() = default;
    // Every piece of the current record's document, once it is in the file.
    virtual void trozoDocumento(const char *datos, qint64 longitud) = 0;
    // Once a record is done with, failed or not; the pieces seen since the last record were
    // its document's.
    virtual void registroProcesado(const RegistroProcesado &registro) = 0;
    // Asked after every record: true ends the run there.
    virtual bool detener() = 0;
};
