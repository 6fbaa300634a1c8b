#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>

class BaseDatos;

// One column of the open result, read in the current record.
class Campo {
public:
    virtual ~Campo() = default;
    virtual QString nombre() const = 0;
    virtual QString tipo() const = 0;     // "String", "Integer", …, "Blob", "Memo", …
    virtual bool isBlob() const = 0;
    virtual bool isNull() const = 0;
    virtual QString asString() const = 0;
    // Streams the current record's whole value in fixed-size chunks; returns the bytes passed.
    virtual qint64 leerDocumento(const std::function<void(const char *, qint64)> &sumidero) const = 0;
    // Writes the whole value into a file beside ruta, then puts it in place; nothing is left
    // behind on failure. Throws "Cannot create file <ruta>" or the driver's text.
    virtual void saveToFile(const QString &ruta) const = 0;
};

// The query "tcConsulta": a forward-only result set over an open BaseDatos.
class Consulta {
public:
    Consulta();
    ~Consulta();
    Consulta(const Consulta &) = delete;
    Consulta &operator=(const Consulta &) = delete;

    // Runs textoSql + one line break. Throws "tcConsulta: No value for parameter '<p>'",
    // "Error creating cursor handle" or the driver's text.
    void abrir(BaseDatos &bd, const QString &textoSql);
    void cerrar();

    bool active() const;
    void first();
    void next();
    bool eof() const;
    Campo &fieldByName(const QString &nombre);  // "tcConsulta: Field '<n>' not found"
    int numeroCampos() const;
    Campo &campo(int indice);

    void disableControls();
    void enableControls();
    bool controlesDesactivados() const;

private:
    struct Datos;
    std::unique_ptr<Datos> d;
};
