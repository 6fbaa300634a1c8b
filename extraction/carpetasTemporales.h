#pragma once

#include "unidad.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <sys/types.h>

// The hidden folders where a run makes its named temporary files on drives where every look
// for a name that a folder lacks, and every file made in it, goes through the whole folder
// (SistemaFicheros::recorreCarpeta): a document's temporary is then made and looked for in a
// small folder, and only its rename goes through the document's folder. One a drive, at its
// root (the folder just made is the first one the root's list holds, however long the list),
// named by the pattern of our temporary files, made when a file on that drive first needs a
// name. Held locked while it stands, so that no other run takes it for a leftover; removed by
// terminar and on destruction, by the signal handlers (temporalPendiente) and, after a kill,
// by the next run that makes one on that drive (FicheroTemporal::limpiarRestos of its root).
class CarpetasTemporales {
public:
    CarpetasTemporales() = default;
    ~CarpetasTemporales();
    CarpetasTemporales(const CarpetasTemporales &) = delete;
    CarpetasTemporales &operator=(const CarpetasTemporales &) = delete;

    // Our folder on carpeta's drive, for a named temporary of a file going into carpeta; empty
    // where it is made beside the file: a drive that needs none, a document in the drive's
    // root (our folder would stand behind its documents there), a root that took no folder.
    QByteArray para(const CarpetaVista &carpeta);
    // Removes the folders made so far (their files are gone by then); a later file on the
    // drive makes one again.
    void terminar();

private:
    struct DeUnidad {
        QByteArray raiz;  // empty: temporaries beside their files
        ino_t nodoRaiz = 0;
        QByteArray carpeta;  // ours, once made
        int fd = -1;         // ours, held locked
    };
    static bool crear(DeUnidad &unidad);

    QHash<QPair<quint64, quint64>, DeUnidad> porUnidad_;
};
