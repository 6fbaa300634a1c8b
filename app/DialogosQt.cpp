/*
 * Runs the program's boxes and dialogs modally and turns the outcome into a bool, a path or an
 * optional. Message boxes go through CajaCentrada, which centres them on the owner window's
 * screen. The two file dialogs share one path: filtrosQt splits the filter string, elegirFiltro
 * selects the caller's entry, and filtroElegido turns the user's choice back into an index. The
 * owner is held in a QPointer, so once that window is destroyed the dialogs open without a parent.
 */
#include "DialogosQt.h"

#include "DialogoLogin.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

QString textoCajaError(const QString &mensaje)
{
    if (!mensaje.isEmpty() && mensaje.back() > QLatin1Char('.'))
        return mensaje + QLatin1Char('.');
    return mensaje;
}

QStringList filtrosQt(const QString &filtro)
{
    QStringList filtros;
    const QStringList partes = filtro.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        QStringList mascaras = partes[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &m : mascaras) {
            m = m.trimmed();
            if (m == QLatin1String("*.*"))
                m = QStringLiteral("*");
        }
        // The dialog hides this added pattern part and shows the description as written.
        filtros << partes[i] + QStringLiteral(" (") + mascaras.join(QLatin1Char(' '))
                       + QLatin1Char(')');
    }
    return filtros;
}

namespace {

void centrarEnPantalla(QWidget *dialogo, QWidget *ventana)
{
    // Fits the size first, so that the geometry read below is that of the adjusted dialog.
    dialogo->adjustSize();
    const QScreen *pantalla = ventana ? ventana->screen() : QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    // The frame as well, where the window has one already.
    QRect marco = dialogo->frameGeometry();
    marco.moveCenter(pantalla->availableGeometry().center());
    // move() places the corner of the frame, not of the contents, so it is the frame that was
    // centred.
    dialogo->move(marco.topLeft());
}

// A message box lays itself out again as it is shown (a text that wraps makes it wider), so
// it is centred then, on its final size.
class CajaCentrada final : public QMessageBox {
public:
    CajaCentrada(Icon icono, const QString &titulo, const QString &texto, QWidget *ventana)
        : QMessageBox(icono, titulo, texto, QMessageBox::NoButton, ventana)
    {
    }

protected:
    void showEvent(QShowEvent *evento) override
    {
        // The base class goes first; centring before it would use the size from before the new
        // layout.
        QMessageBox::showEvent(evento);
        centrarEnPantalla(this, parentWidget());
    }
};

void elegirFiltro(QFileDialog &dialogo, const QStringList &filtros, int indiceFiltro)
{
    dialogo.setOption(QFileDialog::HideNameFilterDetails);
    dialogo.setNameFilters(filtros);
    // The index counts from 1, so 2 selects filtros[1]. With an index outside the list the dialog
    // keeps its own choice.
    if (indiceFiltro >= 1 && indiceFiltro <= filtros.size())
        dialogo.selectNameFilter(filtros[indiceFiltro - 1]);
}

// Inverse of elegirFiltro: a filter found at position 1 gives 2. If the dialog reports one that is
// not in the list, the previous index stays.
int filtroElegido(const QFileDialog &dialogo, const QStringList &filtros, int anterior)
{
    const qsizetype i = filtros.indexOf(dialogo.selectedNameFilter());
    return i >= 0 ? int(i) + 1 : anterior;
}

// A modal box with the single button "OK", which is also what Escape answers.
void mostrarCajaOk(QMessageBox::Icon icono, const QString &titulo, const QString &texto,
                   QWidget *ventana)
{
    CajaCentrada caja(icono, titulo, texto, ventana);
    QPushButton *ok = caja.addButton(QMessageBox::Ok);
    // Set by hand so that the label does not follow Qt's translation of the standard button.
    ok->setText(QStringLiteral("OK"));
    caja.setDefaultButton(ok);
    caja.setEscapeButton(ok);
    caja.exec();
}

} // namespace

DialogosQt::DialogosQt(QWidget *ventana) : ventana(ventana) {}

void DialogosQt::error(const QString &texto)
{
    mostrarCajaOk(QMessageBox::Critical, QStringLiteral("Tolvenir"), texto, ventana);
}

// True only if "Cerrar sin guardar" was pressed. OK is both the default and the Escape button, so
// dismissing the box does not give up the unsaved work.
bool DialogosQt::errorAlCerrar(const QString &texto)
{
    CajaCentrada caja(QMessageBox::Critical, QStringLiteral("Tolvenir"), texto, ventana);
    QPushButton *ok = caja.addButton(QMessageBox::Ok);
    ok->setText(QStringLiteral("OK"));
    QPushButton *cerrar = caja.addButton(QStringLiteral("Cerrar sin guardar"), QMessageBox::DestructiveRole);
    caja.setDefaultButton(ok);
    caja.setEscapeButton(ok);
    caja.exec();
    return caja.clickedButton() == cerrar;
}

// A type other than Warning is shown as information.
void DialogosQt::mensaje(TipoMensaje tipo, const QString &texto)
{
    const bool aviso = tipo == TipoMensaje::Warning;
    mostrarCajaOk(aviso ? QMessageBox::Warning : QMessageBox::Information,
                  aviso ? QStringLiteral("Warning") : QStringLiteral("Information"), texto, ventana);
}

bool DialogosQt::pregunta(const QString &texto)
{
    CajaCentrada caja(QMessageBox::Question, QStringLiteral("Confirm"), texto, ventana);
    QPushButton *si = caja.addButton(QMessageBox::Yes);
    si->setText(QStringLiteral("&Yes"));
    QPushButton *no = caja.addButton(QMessageBox::No);
    no->setText(QStringLiteral("&No"));
    caja.setDefaultButton(si);
    // Closing the box counts as Escape, so it answers No and the result is false.
    caja.setEscapeButton(no);
    caja.exec();
    return caja.clickedButton() == si;
}

// indiceFiltro chooses the starting filter and is written only when a file is accepted. Cancelling
// returns a null string and leaves it alone.
QString DialogosQt::abrirFichero(const QString &titulo, const QString &filtro, int &indiceFiltro,
                                 const QString &ficheroInicial)
{
    QFileDialog dialogo(ventana, titulo);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist may be typed; opening it is what fails.
    dialogo.setFileMode(QFileDialog::AnyFile);
    const QStringList filtros = filtrosQt(filtro);
    elegirFiltro(dialogo, filtros, indiceFiltro);
    if (!ficheroInicial.isEmpty())
        dialogo.selectFile(ficheroInicial);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return QString();
    indiceFiltro = filtroElegido(dialogo, filtros, indiceFiltro);
    // Qt reports paths with forward slashes; on Windows they become backslashes.
    return QDir::toNativeSeparators(dialogo.selectedFiles().constFirst());
}

QString DialogosQt::guardarFichero(const QString &filtro, int &indiceFiltro,
                                   const QString &nombrePropuesto)
{
    QFileDialog dialogo(ventana);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setFileMode(QFileDialog::AnyFile);
    // No question is asked about an existing name, so the returned path may be that of a file
    // already there.
    dialogo.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filtros = filtrosQt(filtro);
    elegirFiltro(dialogo, filtros, indiceFiltro);
    dialogo.selectFile(nombrePropuesto);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return QString();
    indiceFiltro = filtroElegido(dialogo, filtros, indiceFiltro);
    return QDir::toNativeSeparators(dialogo.selectedFiles().constFirst());
}

QString DialogosQt::elegirCarpeta(const QString &inicial)
{
    // Cancelling gives a null string.
    return QFileDialog::getExistingDirectory(ventana, QString(), inicial);
}

std::optional<QString> DialogosQt::pedirTexto(const QString &titulo, const QString &etiqueta,
                                              const QString &defecto)
{
    QInputDialog dialogo(ventana);
    dialogo.setWindowTitle(titulo);
    dialogo.setLabelText(etiqueta);
    dialogo.setTextValue(defecto);
    dialogo.setOkButtonText(QStringLiteral("OK"));
    dialogo.setCancelButtonText(QStringLiteral("Cancel"));
    // nullopt means cancelled; accepting an empty field returns an empty string instead.
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialogo.textValue();
}

std::optional<std::pair<QString, QString>> DialogosQt::login(const QString &nombreBd,
                                                             const QString &usuarioInicial)
{
    DialogoLogin dialogo(nombreBd, usuarioInicial, ventana);
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(dialogo.usuario(), dialogo.contrasena());
}
