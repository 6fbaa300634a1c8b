#pragma once

#include "serviciosFicheros.h"

#include <QHash>
#include <QSet>

// The file services of a dry run: every question is answered from the real file system as the
// run would have left it so far, and every check the real services make is made, but nothing
// is written and no folder is created. A document is not even read.
class ServiciosFicherosSimulados : public ServiciosFicheros {
public:
    ServiciosFicherosSimulados() = default;
    // propios: the files that no document and no copy may reach.
    explicit ServiciosFicherosSimulados(FicherosPropios propios) : sistema_(std::move(propios)) {}
    bool existeCarpeta(const QString &ruta) const override;
    bool existeFichero(const QString &ruta) const override;
    void crearCarpeta(const QString &ruta) override;
    bool copiarSinReemplazar(const QString &origen, const QString &destino) override;
    Objetivo comprobarNoEsFicheroPropio(const QString &ruta) const override;
    void escribirDocumento(const FuenteTrozos &fuente, const Objetivo &objetivo, bool reemplazar,
                           const TrozosEscritos &trozos) override;
    // What the run would make is known by this key: every spelling of a path is one where
    // the drive ignores letter case.
    QString clave(const QString &ruta) const;

private:
    bool haraCarpeta(const QString &ruta) const;
    bool haraFichero(const QString &ruta) const;
    bool puedeCrearEn(const QString &carpeta) const;
    bool ignoraMayusculas(QString carpeta) const;
    QString enlaceAjenoEn(const QString &carpeta) const;
    int errorSinCarpeta(QString carpeta) const;

    ServiciosFicherosSistema sistema_;
    QSet<QString> carpetas_;  // the run would have made these (by clave())
    QSet<QString> ficheros_;  // and written these
    mutable QHash<QString, bool> ignoraMayusculas_;  // by folder that is there
    mutable QHash<QString, QString> enlacesAjenos_;  // enlaceAjeno, by folder
};
