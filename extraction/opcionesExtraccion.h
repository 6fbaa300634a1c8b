#pragma once

#include <QString>

struct Ajustes;

// What the extraction reads from the window's boxes, read when the button is pressed.
struct OpcionesExtraccion {
    QString nombreCampoDocumento;  // txtNombreCampoCLOB: the document column
    QString nombreCampoNombre;     // txtNombreCampoDocumento: the file-name column
    QString ruta;                  // txtRuta: the destination folder
    bool reemplazar = false;       // opReemplazar (batch only)
    bool separar = false;          // opSepararDocumentos (batch only)
    QString posInicio;             // txtDiscriminarPosInicio, read only with separar
    QString nCaracteres;           // txtDiscriminarnCaracteres, read only with separar
};

// The run options of the settings, for the window (its boxes) and for tolvenir-tarea (the
// settings file) alike; the slice's two numbers are taken only when the run separates.
OpcionesExtraccion opcionesDeAjustes(const Ajustes &ajustes);

// The message box an extraction asks the window to show instead of extracting.
enum class AvisoExtraccion {
    ninguno,
    sinDatos,      // the result set is not open
    noEsLob,       // the document column is not a large-object column
    sinDocumento,  // single extraction: the current record holds no document
};

// Texts of the boxes. The single extraction shows sinDatos with the warning icon, the batch
// run with the information icon; noEsLob and sinDocumento take the warning icon.
QString textoAvisoActual(AvisoExtraccion aviso, const QString &nombreCampoDocumento);
QString textoAvisoTodos(AvisoExtraccion aviso, const QString &nombreCampoDocumento);
// The batch run's question (Yes default, Escape answers No).
QString textoConfirmarExtraerTodos();
// Asked when the window is closed during a batch run (Yes stops it after the document in
// hand and closes; No goes on).
QString textoDetenerParaCerrar();
// The single extraction's success box (information icon).
QString textoExtraidoCorrectamente(const QString &rutaDestino);
