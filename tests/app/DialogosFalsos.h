#pragma once

#include "Dialogos.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <utility>

// Answers the window's boxes and dialogs from a queue of expected prompts. A prompt that was
// not expected (or not in this order, or with another text) is recorded as a failure and
// gets a neutral answer (No, Cancel, nothing chosen), so no modal box can block a run.
// Each test checks fallos() at its end: it also lists expected prompts that never came.
class DialogosFalsos : public Dialogos {
public:
    enum Clase { Error, Warning, Information, Pregunta, AbrirFichero, GuardarFichero,
                 ElegirCarpeta, PedirTexto, Login, ErrorAlCerrar };

    struct Esperado {
        Esperado(Clase clase, const QString &texto) : clase(clase), texto(texto) {}
        Clase clase;
        QString texto;          // message, title or initial value that must be shown
        bool si = false;        // answer of a question
        QString respuesta;      // chosen file or folder; empty means cancelled
        int indiceFiltro = 0;   // filter chosen in a file dialog (0: leave as it was)
        std::optional<QString> textoRespuesta;
        std::optional<std::pair<QString, QString>> login;
    };

    // What the window passed to the last file dialog, for tests of the dialogs' settings.
    struct UltimoDialogoFichero {
        QString titulo;
        QString filtro;
        int indiceFiltro = 0;
        QString fichero;
    };

    void esperarError(const QString &texto) { cola.emplace_back(Error, texto); }
    // cerrarSinGuardar: the answer of the close's error box ("Cerrar sin guardar" or "OK").
    void esperarErrorAlCerrar(const QString &texto, bool cerrarSinGuardar)
    {
        Esperado e{ErrorAlCerrar, texto};
        e.si = cerrarSinGuardar;
        cola.push_back(e);
    }
    void esperarMensaje(TipoMensaje tipo, const QString &texto)
    {
        cola.emplace_back(tipo == TipoMensaje::Warning ? Warning : Information, texto);
    }
    void esperarPregunta(const QString &texto, bool si)
    {
        Esperado e{Pregunta, texto};
        e.si = si;
        cola.push_back(e);
    }
    // titulo: the dialog's title; respuesta: the chosen file, empty to cancel.
    void esperarAbrirFichero(const QString &titulo, const QString &respuesta, int indiceFiltro = 0)
    {
        Esperado e{AbrirFichero, titulo};
        e.respuesta = respuesta;
        e.indiceFiltro = indiceFiltro;
        cola.push_back(e);
    }
    // nombrePropuesto: the file name the dialog must offer.
    void esperarGuardarFichero(const QString &nombrePropuesto, const QString &respuesta,
                               int indiceFiltro = 0)
    {
        Esperado e{GuardarFichero, nombrePropuesto};
        e.respuesta = respuesta;
        e.indiceFiltro = indiceFiltro;
        cola.push_back(e);
    }
    void esperarCarpeta(const QString &inicial, const QString &respuesta)
    {
        Esperado e{ElegirCarpeta, inicial};
        e.respuesta = respuesta;
        cola.push_back(e);
    }
    // texto: the prompt; nullopt answers Cancel.
    void esperarTexto(const QString &etiqueta, std::optional<QString> respuesta)
    {
        Esperado e{PedirTexto, etiqueta};
        e.textoRespuesta = std::move(respuesta);
        cola.push_back(e);
    }
    void esperarLogin(const QString &nombreBd, std::optional<std::pair<QString, QString>> respuesta)
    {
        Esperado e{Login, nombreBd};
        e.login = std::move(respuesta);
        cola.push_back(e);
    }

    // Failures so far plus the expected prompts that were never shown; clears both.
    QStringList fallos()
    {
        QStringList resultado = fallosRegistrados;
        for (const Esperado &e : cola)
            resultado << QStringLiteral("expected but not shown: %1 \"%2\"").arg(nombre(e.clase), e.texto);
        fallosRegistrados.clear();
        cola.clear();
        return resultado;
    }

    // Every prompt shown, in order, as "clase: texto".
    QStringList mostrados;
    UltimoDialogoFichero ultimoDialogoFichero;

    void error(const QString &texto) override { tomar(Error, texto); }

    bool errorAlCerrar(const QString &texto) override
    {
        const auto e = tomar(ErrorAlCerrar, texto);
        return e && e->si;
    }

    void mensaje(TipoMensaje tipo, const QString &texto) override
    {
        tomar(tipo == TipoMensaje::Warning ? Warning : Information, texto);
    }

    bool pregunta(const QString &texto) override
    {
        const auto e = tomar(Pregunta, texto);
        return e && e->si;
    }

    QString abrirFichero(const QString &titulo, const QString &filtro, int &indiceFiltro,
                         const QString &ficheroInicial) override
    {
        ultimoDialogoFichero = {titulo, filtro, indiceFiltro, ficheroInicial};
        return respuestaFichero(tomar(AbrirFichero, titulo), indiceFiltro);
    }

    QString guardarFichero(const QString &filtro, int &indiceFiltro,
                           const QString &nombrePropuesto) override
    {
        ultimoDialogoFichero = {QString(), filtro, indiceFiltro, nombrePropuesto};
        return respuestaFichero(tomar(GuardarFichero, nombrePropuesto), indiceFiltro);
    }

    QString elegirCarpeta(const QString &inicial) override
    {
        const auto e = tomar(ElegirCarpeta, inicial);
        return e ? e->respuesta : QString();
    }

    std::optional<QString> pedirTexto(const QString &titulo, const QString &etiqueta,
                                      const QString &defecto) override
    {
        Q_UNUSED(titulo);
        Q_UNUSED(defecto);
        const auto e = tomar(PedirTexto, etiqueta);
        return e ? e->textoRespuesta : std::nullopt;
    }

    std::optional<std::pair<QString, QString>> login(const QString &nombreBd,
                                                     const QString &usuarioInicial) override
    {
        Q_UNUSED(usuarioInicial);
        const auto e = tomar(Login, nombreBd);
        return e ? e->login : std::nullopt;
    }

private:
    static QString nombre(Clase clase)
    {
        static const char *const nombres[] = {"error",         "warning",          "information",
                                              "question",      "open file dialog", "save file dialog",
                                              "folder dialog", "input box",        "login dialog",
                                              "close error box"};
        return QString::fromLatin1(nombres[clase]);
    }

    std::optional<Esperado> tomar(Clase clase, const QString &texto)
    {
        mostrados << nombre(clase) + QStringLiteral(": ") + texto;
        if (cola.empty()) {
            fallosRegistrados << QStringLiteral("unexpected %1 \"%2\"").arg(nombre(clase), texto);
            return std::nullopt;
        }
        const Esperado e = cola.front();
        cola.pop_front();
        if (e.clase != clase || e.texto != texto) {
            fallosRegistrados << QStringLiteral("expected %1 \"%2\", shown %3 \"%4\"")
                                     .arg(nombre(e.clase), e.texto, nombre(clase), texto);
            return std::nullopt;
        }
        return e;
    }

    static QString respuestaFichero(const std::optional<Esperado> &e, int &indiceFiltro)
    {
        if (!e || e->respuesta.isEmpty())
            return QString();
        if (e->indiceFiltro > 0)
            indiceFiltro = e->indiceFiltro;
        return e->respuesta;
    }

    std::deque<Esperado> cola;
    QStringList fallosRegistrados;
};
