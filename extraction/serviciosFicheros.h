#pragma once

#include <QString>

class Campo;

// The file services that the extraction needs, behind one interface so that a run can be
// aimed somewhere else (tests map the root folder into a temporary one).
class ServiciosFicheros {
public:
    virtual ~ServiciosFicheros() = default;

    // True only for an existing folder; false for an empty path.
    virtual bool existeCarpeta(const QString &ruta) const = 0;
    // True for an existing entry that is not a folder.
    virtual bool existeFichero(const QString &ruta) const = 0;
    // Creates one folder; its parent must exist and a trailing separator is allowed. A failure
    // is not reported: it shows when the folder is used.
    virtual void crearCarpeta(const QString &ruta) = 0;
    // Copies the file origen to destino, never replacing: false when something stands at
    // destino or the copy cannot be made. A failed copy leaves nothing at destino.
    virtual bool copiarSinReemplazar(const QString &origen, const QString &destino) = 0;
    // Writes the current record's value of campo to ruta. The value goes into a file beside
    // ruta that takes its place only once complete, so a failure leaves nothing behind and
    // leaves a file that stood at ruta as it was. With reemplazar false a file that stands at
    // ruta is never replaced (the write fails). Throws ErrorExtraccion or the database error.
    virtual void escribirDocumento(const Campo &campo, const QString &ruta, bool reemplazar) = 0;
    // Makes every file written so far reach the disk; an extraction calls it once at its end.
    virtual void asegurarEnDisco() {}
};

// The operating system's file services.
class ServiciosFicherosSistema : public ServiciosFicheros {
public:
    bool existeCarpeta(const QString &ruta) const override;
    bool existeFichero(const QString &ruta) const override;
    void crearCarpeta(const QString &ruta) override;
    bool copiarSinReemplazar(const QString &origen, const QString &destino) override;
    void escribirDocumento(const Campo &campo, const QString &ruta, bool reemplazar) override;
    void asegurarEnDisco() override;
};

// Whether a path can be handed to the file system as it is: no NUL (which would cut it short)
// and no broken UTF-16 (which would be written under a replacement character).
bool rutaRepresentable(QStringView ruta);

// Throws ErrorExtraccion naming texto when it holds a character that no file name can hold.
void comprobarNombreRepresentable(const QString &texto);
