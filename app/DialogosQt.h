#pragma once

#include "Dialogos.h"

#include <QPointer>
#include <QStringList>

class QWidget;

// The real boxes and dialogs, built from QMessageBox, QFileDialog, QInputDialog and DialogoLogin.
class DialogosQt : public Dialogos {
public:
    explicit DialogosQt(QWidget *ventana = nullptr);

    void error(const QString &texto) override;
    bool errorAlCerrar(const QString &texto) override;
    void mensaje(TipoMensaje tipo, const QString &texto) override;
    bool pregunta(const QString &texto) override;
    QString abrirFichero(const QString &titulo, const QString &filtro, int &indiceFiltro,
                         const QString &ficheroInicial) override;
    QString guardarFichero(const QString &filtro, int &indiceFiltro,
                           const QString &nombrePropuesto) override;
    QString elegirCarpeta(const QString &inicial) override;
    std::optional<QString> pedirTexto(const QString &titulo, const QString &etiqueta,
                                      const QString &defecto) override;
    std::optional<std::pair<QString, QString>> login(const QString &nombreBd,
                                                     const QString &usuarioInicial) override;

private:
    QPointer<QWidget> ventana;
};

// "Archivos de texto (*.txt)|*.txt|Todos los archivos (*.*)|*.*" as QFileDialog name filters.
// The description stays as written; "*.*" becomes "*" so that names without a dot show too.
QStringList filtrosQt(const QString &filtro);
