#pragma once

#include "carpetasTemporales.h"
#include "copiaPendiente.h"
#include "errorExtraccion.h"
#include "ficherosPropios.h"
#include "fuenteTrozos.h"
#include "unidad.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <sys/types.h>
#include <utility>

// A document's or a copy's path, with what the one look that checked it against the
// program's own files saw there: handed to the steps that follow instead of a second look. A
// bare path carries no look.
struct Objetivo {
    Objetivo(QString ruta) : ruta(std::move(ruta)) {}  // NOLINT: a bare path is a target too

    QString ruta;
    bool hayFichero = false;   // an entry that is not a folder, links followed
    bool nadaEnSitio = false;  // no entry at all, not even a link
};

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
    // Copies the file origen to destino as a file copy of the system would, with its mode as
    // cp gives it (the umask applied; an ACL's mask never becomes the group's permission) and
    // its modification time, never replacing: false when something stands at destino. Throws
    // ErrorExtraccion with the reason when the copy cannot be made; a failed copy leaves
    // nothing at destino.
    virtual bool copiarSinReemplazar(const QString &origen, const QString &destino) = 0;
    // Throws ErrorExtraccion when ruta reaches one of the program's own files (FicherosPropios):
    // an extraction never writes them nor copies onto them. Services that hold no such files
    // check nothing. ruta comes back with what the look saw there.
    virtual Objetivo comprobarNoEsFicheroPropio(const QString &ruta) const
    {
        Objetivo objetivo(ruta);
        objetivo.hayFichero = existeFichero(ruta);
        return objetivo;
    }
    // Writes the document of fuente to ruta (objetivo's path; what a look saw there spares the
    // writer its own where the drive cannot refuse to replace by itself). It goes into a file
    // beside ruta, or in a folder of the run's own on its drive, that takes its place only once
    // complete, so a failure leaves nothing behind and leaves a file that stood
    // at ruta as it was. A replaced file is replaced whole, by rename: the new one keeps the
    // old one's group, owner (where the user may give it), mode without setuid and setgid, ACL
    // and extended attributes. One the user may not write is not replaced (the write fails);
    // one that cannot be renamed over (a folder that takes no new file, a sticky folder's file
    // of another owner) is rewritten where it stands once the document is complete elsewhere
    // and the space for it is taken. With reemplazar false a file that stands at ruta is never
    // replaced: ErrorFicheroExistente. A name longer than the file system takes fails. Throws
    // ErrorExtraccion or the source's error. trozos, when given, sees the bytes as they go in.
    virtual void escribirDocumento(const FuenteTrozos &fuente, const Objetivo &objetivo,
                                   bool reemplazar, const TrozosEscritos &trozos) = 0;
    // escribirDocumento, for a document that is then to be copied to destinoCopia: the copy
    // that comes back takes its place there. Nothing stands at destinoCopia before then.
    CopiaPendiente escribirConCopia(const FuenteTrozos &fuente, const Objetivo &objetivo,
                                    bool reemplazar, const TrozosEscritos &trozos,
                                    const QString &destinoCopia);
    // Makes every file written so far reach the disk, and takes away what the run made only
    // to write them; an extraction calls it once at its end, however it ends.
    virtual void asegurarEnDisco() {}

protected:
    // The steps of escribirConCopia and CopiaPendiente::colocar. The base makes no copy while
    // the document streams, and copies the file when the copy is to take its place.
    virtual std::unique_ptr<CopiaPendiente::EnMano>
    escribirCopiando(const FuenteTrozos &fuente, const Objetivo &objetivo, bool reemplazar,
                     const TrozosEscritos &trozos, const QString &destinoCopia);
    virtual bool colocarCopia(std::unique_ptr<CopiaPendiente::EnMano> enMano,
                              const QString &origen, const QString &destino);
    friend class CopiaPendiente;
};

// The files of a run reach the disk once, when it ends, however it ends.
struct EnDiscoAlTerminar {
    ServiciosFicheros &ficheros;
    ~EnDiscoAlTerminar() { ficheros.asegurarEnDisco(); }
};

// The operating system's file services.
class ServiciosFicherosSistema : public ServiciosFicheros {
public:
    ServiciosFicherosSistema();
    // propios: the files that no document and no copy may reach.
    explicit ServiciosFicherosSistema(FicherosPropios propios);
    ~ServiciosFicherosSistema() override;
    ServiciosFicherosSistema(const ServiciosFicherosSistema &) = delete;
    ServiciosFicherosSistema &operator=(const ServiciosFicherosSistema &) = delete;

    bool existeCarpeta(const QString &ruta) const override;
    bool existeFichero(const QString &ruta) const override;
    void crearCarpeta(const QString &ruta) override;
    bool copiarSinReemplazar(const QString &origen, const QString &destino) override;
    Objetivo comprobarNoEsFicheroPropio(const QString &ruta) const override;
    void escribirDocumento(const FuenteTrozos &fuente, const Objetivo &objetivo, bool reemplazar,
                           const TrozosEscritos &trozos) override;
    // One flush for each file system written to since the last one, not for every file
    // system of the machine, once the run's folders for temporary files are removed.
    void asegurarEnDisco() override;

protected:
    std::unique_ptr<CopiaPendiente::EnMano>
    escribirCopiando(const FuenteTrozos &fuente, const Objetivo &objetivo, bool reemplazar,
                     const TrozosEscritos &trozos, const QString &destinoCopia) override;
    bool colocarCopia(std::unique_ptr<CopiaPendiente::EnMano> enMano, const QString &origen,
                      const QString &destino) override;

private:
    // A copy made while its document streamed.
    class CopiaEnMano;
    // A document's path, checked and split, with its folder as looked at.
    struct Destino;
    Destino comprobarDestino(const QString &ruta);
    std::unique_ptr<CopiaEnMano> empezarCopia(const QString &destinoCopia);
    static void terminarCopia(std::unique_ptr<CopiaEnMano> &copia, int fd);
    void colocarDocumento(class FicheroTemporal &temporal, const QByteArray &destino,
                          const Objetivo &objetivo, bool reemplazarFichero,
                          std::unique_ptr<CopiaEnMano> &copia);
    void reemplazar(class FicheroTemporal &temporal, const QByteArray &destino, const QString &ruta,
                    std::unique_ptr<CopiaEnMano> &copia);
    std::unique_ptr<CopiaEnMano> escribirSinCarpeta(const FuenteTrozos &fuente, const QString &ruta,
                                                    const Destino &destino, int errorCarpeta,
                                                    const TrozosEscritos &trozos,
                                                    const QString &destinoCopia);
    bool copiar(const QString &origen, const QString &destino, CopiaEnMano *enMano);
    bool colocarEnMano(CopiaEnMano &copia, const QByteArray &rutaDestino, const QString &destino,
                       const std::function<ErrorExtraccion(int)> &fallo);
    // Notes the file system of a file just written in carpeta, through its descriptor.
    void anotarEscrito(int fd, const QByteArray &carpeta);
    void limpiarRestosUnaVez(const QByteArray &carpeta);
    // enlaceAjeno for a folder as looked at; one found safe is not walked again while the path
    // leads to the same folder.
    QString enlaceAjenoEn(const CarpetaVista &carpeta);

    FicherosPropios propios_;
    CarpetasTemporales temporales_;
    QHash<QByteArray, dev_t> dispositivoDeCarpeta_;
    std::map<dev_t, QByteArray> carpetaPorDispositivo_;
    QSet<QByteArray> carpetasLimpias_;  // rid of the hidden files a kill left there
    QHash<QByteArray, std::pair<dev_t, ino_t>> carpetasSeguras_;  // no other user's link on the way
};

// Whether a path can be handed to the file system as it is: no NUL (which would cut it short)
// and no broken UTF-16 (which would be written under a replacement character).
bool rutaRepresentable(QStringView ruta);

// The error text for a path whose last component is longer than the file system of its folder
// takes; empty when it fits, or when the folder cannot be asked.
QString mensajeNombreLargo(const QString &ruta);
// The error text for a path the file system refused as too long (ENAMETOOLONG) where the file
// was put in place, past the check above: the whole path, or a name the folder's file system
// takes fewer characters of than it says.
QString mensajeNombreRechazado(const QString &ruta);
// The error text for a file that could not be made at ruta, with the cause that numeroError
// (of the call that made or placed it) tells: folder missing, no permission, disk full, name
// too long, read-only drive, a name the drive does not take...
QString mensajeNoSeCrea(const QString &ruta, int numeroError);
// The error text for a path, or its folder's, longer than the system takes.
QString mensajeRutaLarga(const QString &ruta);

// The error text for a path whose name the file system of its folder does not take (a
// character the drive refuses), or that is of the program's own hidden pattern, which a later
// run would remove; empty when the name is one to write.
QString mensajeNombreInvalido(const QString &ruta);

// Why carpeta is not to be reached: a symbolic link on its way owned by another user than
// this one or root, which could lead this run's files anywhere (the kernel's protected-links
// rule, for every folder and not only sticky ones); empty when every link there is followed.
QString enlaceAjeno(const QString &carpeta);

// Throws ErrorExtraccion naming texto when it holds a character that no path can hold.
void comprobarNombreRepresentable(const QString &texto);

// The error of a copy from origen to destino that failed with numeroError.
ErrorExtraccion errorCopia(const QString &origen, const QString &destino, int numeroError);
