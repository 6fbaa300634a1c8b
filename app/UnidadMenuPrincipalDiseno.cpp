// The window's controls and their layout, as designed at 96 dpi. Positions inside the group
// boxes and panels are absolute; docking is done with layouts and splitters; anchors with anclar().
#include "UnidadMenuPrincipal.h"

#include "NavegadorDatos.h"
#include "CajaConsulta.h"
#include "CajaTextoGrande.h"
#include "TablaAsignacion.h"
#include "ayudasDiseno.h"
#include "completarOrigenes.h"
#include "modeloAsignacion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The window was designed for a smaller font than most desktops use; where a text does not
// fit its designed place, the control grows (labels leftwards, buttons and check boxes
// rightwards) and the columns beside it make room.
constexpr int tamanoLetra = 8;
constexpr int margenEtiqueta = 6;   // free space left of the widest label of a column
constexpr int separacionEtiqueta = 3; // between a label's right end and its box

// The copy taken by value loses each '&' while the caller's caption keeps its own, so "&Ejecutar"
// gives "Ejecutar". Accessible names and width measurements use this form because Qt does not draw
// the mnemonic mark.
QString sinAmpersand(QString texto)
{
    return texto.remove(QLatin1Char('&'));
}

QLabel *nuevaEtiqueta(QWidget *padre, const char *nombre, const QString &texto)
{
    // Sized at once to its text: callers that only move the label, or read its height to centre
    // it, get real measures without a layout. The parent must already have its final font, or the
    // size would be wrong.
    auto *etiqueta = new QLabel(texto, padre);
    etiqueta->setObjectName(QLatin1String(nombre));
    etiqueta->adjustSize();
    return etiqueta;
}

// A static text in maroon; fixed size ones wrap inside their width.
QLabel *nuevoTextoGranate(QWidget *padre, const char *nombre, const QString &texto, bool ajustar)
{
    QLabel *etiqueta = nuevaEtiqueta(padre, nombre, texto);
    pintarGranate(etiqueta);
    // Without wrapping the label keeps the size it got from its text, so the caller can just move
    // it. With wrapping its height depends on the width, which colocarTextoFijo() settles.
    etiqueta->setWordWrap(ajustar);
    etiqueta->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return etiqueta;
}

// A static text of fixed width that grows downwards when its lines need more height.
void colocarTextoFijo(QLabel *texto, int x, int y, int ancho, int alto)
{
    // The given height is a minimum. Callers read the label's bottom afterwards to place what lies
    // below it or to size the group box, so this has to run before those calculations.
    texto->setGeometry(x, y, ancho, qMax(alto, texto->heightForWidth(ancho)));
}

// The box gets neither size nor place here; the caller sets its geometry. The accessible name is
// normally the text of the label beside it, which lets a screen reader announce the box.
QLineEdit *nuevaCaja(QWidget *padre, const char *nombre, const QString &nombreAccesible)
{
    auto *caja = new QLineEdit(padre);
    caja->setObjectName(QLatin1String(nombre));
    caja->setAccessibleName(nombreAccesible);
    return caja;
}

QCheckBox *nuevaCasilla(QWidget *padre, const char *nombre, const QString &texto)
{
    auto *casilla = new QCheckBox(texto, padre);
    casilla->setObjectName(QLatin1String(nombre));
    // The caption may carry a mnemonic, which must not be read aloud as part of the name.
    casilla->setAccessibleName(sinAmpersand(texto));
    return casilla;
}

void colocarCasilla(QCheckBox *casilla, int x, int y, int ancho, int alto)
{
    // The size hint covers the indicator and the caption in the current font. A box designed 353
    // wide whose hint is 380 becomes 380 wide; one whose hint is 300 stays at 353. Callers use the
    // resulting right edge to widen the container.
    const QSize necesario = casilla->sizeHint();
    casilla->setGeometry(x, y, qMax(ancho, necesario.width()), qMax(alto, necesario.height()));
}

// A "bitmap button": picture left of the caption, hand cursor, hint as tooltip.
QPushButton *nuevoBotonImagen(QWidget *padre, const char *nombre, const QString &texto,
                              QStyle::StandardPixmap imagen, const QString &pista)
{
    auto *boton = new QPushButton(texto, padre);
    boton->setObjectName(QLatin1String(nombre));
    // The picture comes from the widget style, so its look changes with the platform. Its size is
    // fixed just below, and anchoNecesario() counts on that size.
    boton->setIcon(padre->style()->standardIcon(imagen));
    boton->setIconSize(QSize(16, 16));
    boton->setCursor(Qt::PointingHandCursor);
    boton->setToolTip(pista);
    boton->setAccessibleName(sinAmpersand(texto));
    return boton;
}

// Width a push button needs to show its picture and caption whole.
int anchoNecesario(const QPushButton *boton)
{
    const QStyle *estilo = boton->style();
    // Measured without '&', since the mark takes no room on the button. A 60 pixel caption with a
    // 16 pixel icon makes 60 + 16 + 4 = 80 before the margins are added.
    int ancho = boton->fontMetrics().horizontalAdvance(sinAmpersand(boton->text()));
    if (!boton->icon().isNull())
        ancho += boton->iconSize().width() + 4;
    // The style's margin and frame width are given for one side, hence the factor of two in both
    // sums.
    ancho += 2 * estilo->pixelMetric(QStyle::PM_ButtonMargin, nullptr, boton);
    ancho += 2 * estilo->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, boton);
    return ancho;
}

// Gives a column of buttons one width: the design width, or the need of the widest button if that
// is more. With a design width of 89 and needs of 70, 95 and 82, all three become 95 wide.
int anchoComun(std::initializer_list<const QPushButton *> botones, int anchoDiseno)
{
    int ancho = anchoDiseno;
    for (const QPushButton *b : botones)
        ancho = qMax(ancho, anchoNecesario(b));
    return ancho;
}

// Right-aligns a label against the box it names, centred on the box's height.
void colocarEtiquetaIzquierda(QLabel *etiqueta, QWidget *caja, int bordeDerecho)
{
    etiqueta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label ends at bordeDerecho and keeps the size its text needs, so extra width goes to the
    // left. For a box at y 14 with height 21 and a label 13 high, the label's y is 14 + (21 - 13)
    // / 2 = 18. The box must have its geometry by then.
    const QSize tamano = etiqueta->sizeHint();
    etiqueta->setGeometry(bordeDerecho - tamano.width(),
                          caja->y() + (caja->height() - tamano.height()) / 2, tamano.width(),
                          tamano.height());
    // The buddy links the label to its box for assistive tools. None of the label captions on
    // these pages has an '&', so no keyboard shortcut comes from it.
    etiqueta->setBuddy(caja);
}

// A label at its designed left position that grows leftwards when it would reach its box.
void colocarEtiquetaAntesDe(QLabel *etiqueta, int x, QWidget *caja)
{
    const QSize tamano = etiqueta->sizeHint();
    // The smaller x wins. For a box at 91 and x = 21 the label must end by 88: a 60 pixel label
    // could start at 28 and so stays at 21, while one of 75 pixels starts at 13.
    const int izquierda = qMin(x, caja->x() - separacionEtiqueta - tamano.width());
    etiqueta->setGeometry(izquierda, caja->y() + (caja->height() - tamano.height()) / 2,
                          tamano.width(), tamano.height());
    etiqueta->setBuddy(caja);
}

// How far a column of boxes must move right so that the widest of its labels fits before it.
int desplazamientoColumna(std::initializer_list<const QLabel *> etiquetas, int bordeDerecho)
{
    int ancho = 0;
    for (const QLabel *e : etiquetas)
        ancho = qMax(ancho, e->sizeHint().width());
    // With bordeDerecho at 148 and a widest label of 170, the result is 6 + 170 - 148 = 28. Labels
    // of up to 142 pixels fit as designed and give 0, so a column never moves left.
    return qMax(0, margenEtiqueta + ancho - bordeDerecho);
}

QWidget *nuevoPanel(QWidget *padre, const char *nombre)
{
    // A plain container without layout or size. Given a splitter as parent, it is also taken in by
    // that splitter as one of its panes as soon as it is created.
    auto *panel = new QWidget(padre);
    panel->setObjectName(QLatin1String(nombre));
    return panel;
}

QSplitter *nuevoDivisor(QWidget *padre, Qt::Orientation orientacion, const char *nombre, int grosor)
{
    auto *divisor = new QSplitter(orientacion, padre);
    divisor->setObjectName(QLatin1String(nombre));
    divisor->setHandleWidth(grosor);
    // Dragging the handle stops at a pane's minimum size instead of hiding the pane, which makes
    // the minimum sizes set on the button panels effective.
    divisor->setChildrenCollapsible(false);
    return divisor;
}

QWidget *nuevaPagina(QTabWidget *paginas, const char *nombre, const QString &titulo)
{
    // Created without a parent because addTab() reparents it into the tab widget, which then owns
    // it. From then on it inherits the window's font, so controls built inside it measure
    // correctly.
    auto *pagina = new QWidget;
    pagina->setObjectName(QLatin1String(nombre));
    paginas->addTab(pagina, titulo);
    return pagina;
}

// Links neighbours in pairs: for {a, b, c} it sets a before b, then b before c. Qt needs the pairs
// in this sequence, since a later call can move a widget and break an order set earlier. The
// controls must exist and share one window.
void cadenaTabulacion(std::initializer_list<QWidget *> controles)
{
    QWidget *anterior = nullptr;
    for (QWidget *c : controles) {
        if (anterior)
            QWidget::setTabOrder(anterior, c);
        anterior = c;
    }
}

} // namespace

// Builds the whole window, and the order matters: the font first, then the status bar and tab
// widget, then the pages, and finally the tab order and the connections, which use controls from
// several pages.
void TformMenuPrincipal::construirControles()
{
    setWindowTitle(QStringLiteral("Tolvenir"));
    // The font is set on the window before any child exists. The pages compute widths from text
    // measurements while they are built, so a later change of font would leave captions cut off or
    // columns out of line.
    QFont letra = QApplication::font();
    letra.setPointSize(tamanoLetra);
    setFont(letra);

    be = new QStatusBar(this);
    be->setObjectName(QStringLiteral("be"));
    be->setSizeGripEnabled(true);
    // Two panels; the first shows a batch run's progress and summary.
    bePanel0 = new QLabel(be);
    bePanel0->setObjectName(QStringLiteral("bePanel0"));
    // At least its design width; the rest of the bar's width for a batch run's progress and
    // summary.
    bePanel0->setMinimumWidth(450);
    bePanel1 = new QLabel(be);
    bePanel1->setObjectName(QStringLiteral("bePanel1"));
    bePanel1->setFixedWidth(50);
    // The stretch factor of 1 gives spare width to the first panel; the second stays at its fixed
    // 50 pixels.
    be->addWidget(bePanel0, 1);
    be->addWidget(bePanel1);
    setStatusBar(be);

    tab = new QTabWidget(this);
    tab->setObjectName(QStringLiteral("tab"));
    estrecharPestanas(tab->tabBar());
    setCentralWidget(tab);

    // The order of these calls is the order of the tabs, because each page is appended when it is
    // created.
    construirPaginaLista();
    construirPaginaConexion();
    construirPaginaExtraer();
    construirPaginaAsignacion();
    construirPaginaTarea();
    construirPaginaLog();
    tab->setCurrentWidget(tabLista);

    establecerOrdenTabulacion();
    conectarReacciones();

    // Designed client area 638 x 386, centred on the screen; wider only when the six tabs
    // would not show whole.
    resize(qMax(638, tab->tabBar()->sizeHint().width() + 4), 386);
    // Comes after the resize because it uses the final size. On a screen whose free area is 1920
    // wide from x 0, the centre is 959; a window 638 wide has its own at 318, so it moves to x
    // 641. The available area leaves out task bars and the like. Without a screen the window is
    // not moved.
    if (const QScreen *pantalla = screen())
        move(pantalla->availableGeometry().center() - rect().center());
}

void TformMenuPrincipal::construirPaginaLista()
{
    tabLista = nuevaPagina(tab, "tabLista", QStringLiteral("Resultado consulta"));
    // Every control is made inside its final parent, so it measures with the window's font.
    Splitter1 = nuevoDivisor(tabLista, Qt::Vertical, "Splitter1", 4);

    Panel4 = nuevoPanel(Splitter1, "Panel4");
    txtSQL = new CajaConsulta(Panel4);
    txtSQL->setObjectName(QStringLiteral("txtSQL"));
    txtSQL->setAccessibleName(QStringLiteral("Consulta SQL"));

    Panel5 = nuevoPanel(Panel4, "Panel5");
    bEjecutarSQL = nuevoBotonImagen(Panel5, "bEjecutarSQL", QStringLiteral("&Ejecutar"),
                                    QStyle::SP_MediaPlay,
                                    QStringLiteral("Ejecuta la consulta SQL introducida"));
    bExtraerTodos = nuevoBotonImagen(
        Panel5, "bExtraerTodos", QStringLiteral("Ext. Todos"), QStyle::SP_DirOpenIcon,
        QStringLiteral("Extráe todos los documentos de la consulta SQL actual"));
    bExtraerActual = nuevoBotonImagen(Panel5, "bExtraerActual", QStringLiteral("Ext. Actual"),
                                      QStyle::SP_DialogSaveButton,
                                      QStringLiteral("Extráe el documento del registro actual"));
    // The width is taken once the three buttons have their text and icon, and it also sets the
    // width of the panel that holds them.
    const int anchoBoton = anchoComun({bEjecutarSQL, bExtraerTodos, bExtraerActual}, 89);
    bEjecutarSQL->setGeometry(8, 8, anchoBoton, 25);
    bExtraerTodos->setGeometry(8, 56, anchoBoton, 25);
    bExtraerActual->setGeometry(8, 88, anchoBoton, 25);
    // Leaves 8 pixels to the left of the buttons and 7 to the right. The fixed width makes the
    // query box beside it take up changes in the window's width.
    Panel5->setFixedWidth(anchoBoton + 15);

    auto *disposicion4 = new QHBoxLayout(Panel4);
    disposicion4->setContentsMargins(0, 0, 0, 0);
    disposicion4->setSpacing(0);
    disposicion4->addWidget(txtSQL, 1);
    disposicion4->addWidget(Panel5);

    Panel3 = nuevoPanel(Splitter1, "Panel3");
    DBNavigator1 = new NavegadorDatos(Panel3);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setFixedHeight(18);
    tabla = new QTableView(Panel3);
    tabla->setObjectName(QStringLiteral("tabla"));
    tabla->setAccessibleName(QStringLiteral("Resultado consulta"));
    // The grid only shows the result: no gesture opens an editor, and one cell at a time can be
    // selected.
    tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla->setSelectionBehavior(QAbstractItemView::SelectItems);
    tabla->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla->setTabKeyNavigation(true);
    tabla->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Row height follows the font rather than a fixed number: a font 13 pixels high gives rows of
    // 17.
    tabla->verticalHeader()->setDefaultSectionSize(tabla->fontMetrics().height() + 4);
    auto *disposicion3 = new QVBoxLayout(Panel3);
    disposicion3->setContentsMargins(0, 0, 0, 0);
    disposicion3->setSpacing(0);
    disposicion3->addWidget(DBNavigator1);
    pasarCambioDePagina(tabla, tab);
    disposicion3->addWidget(tabla, 1);

    // The order in which panes are added decides the indexes used below: 0 is the query with its
    // buttons, 1 the navigator with the grid.
    Splitter1->addWidget(Panel4);
    Splitter1->addWidget(Panel3);
    // When the window grows, the extra height goes to the grid and the query keeps the height the
    // user gave it.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    // Starting heights. The splitter shares out any excess or shortage in proportion, so they need
    // not add up to the real height.
    Splitter1->setSizes({116, 223});

    auto *disposicion = new QVBoxLayout(tabLista);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->addWidget(Splitter1);
}

void TformMenuPrincipal::construirPaginaConexion()
{
    tabConexionBD = nuevaPagina(tab, "tabConexionBD", QStringLiteral("Conexión BD"));

    GroupBox2 = new QGroupBox(tabConexionBD);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));

    Label4 = nuevaEtiqueta(GroupBox2, "Label4", QStringLiteral("Usuario"));
    Label5 = nuevaEtiqueta(GroupBox2, "Label5", QStringLiteral("Contraseña"));
    Label6 = nuevaEtiqueta(GroupBox2, "Label6", QStringLiteral("ODBC"));
    Label7 = nuevaEtiqueta(GroupBox2, "Label7", QStringLiteral("Nombre BD"));
    Label8 = nuevaEtiqueta(GroupBox2, "Label8", QStringLiteral("Valor parámetro BLOB SIZE"));
    // Needs the labels but not the boxes, so it can be computed first. If the widest label
    // measures 160, d is 6 + 160 - 148 = 18: the boxes start at 169 instead of 151 and the labels
    // end at 166, which keeps the gap of 3.
    const int d = desplazamientoColumna({Label4, Label5, Label6, Label7, Label8}, 148);

    txtUsuario = nuevaCaja(GroupBox2, "txtUsuario", Label4->text());
    txtUsuario->setGeometry(151 + d, 14, 121, 21);
    txtContrasena = nuevaCaja(GroupBox2, "txtContrasena", Label5->text());
    txtContrasena->setGeometry(151 + d, 39, 121, 21);
    mostrarComoContrasena(txtContrasena);
    txtODBC = nuevaCaja(GroupBox2, "txtODBC", Label6->text());
    txtODBC->setGeometry(151 + d, 64, 121, 21);
    ofrecerOrigenesDatos(txtODBC);
    txtBD = nuevaCaja(GroupBox2, "txtBD", Label7->text());
    txtBD->setGeometry(151 + d, 89, 121, 21);
    txtBlobSize = nuevaCaja(GroupBox2, "txtBlobSize", Label8->text());
    txtBlobSize->setGeometry(151 + d, 113, 69, 21);
    txtBlobSize->setText(QStringLiteral("0"));

    // The labels come after their boxes because each one is centred on its box's height and takes
    // it as buddy.
    colocarEtiquetaIzquierda(Label4, txtUsuario, 148 + d);
    colocarEtiquetaIzquierda(Label5, txtContrasena, 148 + d);
    colocarEtiquetaIzquierda(Label6, txtODBC, 148 + d);
    colocarEtiquetaIzquierda(Label7, txtBD, 148 + d);
    colocarEtiquetaIzquierda(Label8, txtBlobSize, 148 + d);

    Label9 = nuevaEtiqueta(GroupBox2, "Label9", QStringLiteral("KB"));
    // The size box ends at 220 + d, so the unit follows it with a gap of 5 pixels. It moves by the
    // same d as the column.
    Label9->move(225 + d, txtBlobSize->y() + (txtBlobSize->height() - Label9->height()) / 2);

    StaticText1 = nuevoTextoGranate(
        GroupBox2, "StaticText1",
        QStringLiteral("Este parámetro marca el tamaño máximo que se extraerá, si hay documentos que "
                       "tengan más tamaño que el indicado aquí no se extraerán correctamente."),
        true);
    colocarTextoFijo(StaticText1, 152 + d, 138, 229, 59);

    bProbarConexion = nuevoBotonImagen(
        GroupBox2, "bProbarConexion", QStringLiteral("&Probar"), QStyle::SP_DialogApplyButton,
        QStringLiteral("Realiza una conexión de prueba con el ODBC indicado"));
    bProbarConexion->setGeometry(278 + d, 85, anchoComun({bProbarConexion}, 64), 29);

    // The group box is sized last, around its real contents. With nothing enlarged, the text's
    // right edge is 380 and its bottom 196, which ask for 397 and 216, so 398 x 217 holds. With d
    // = 18 the right edge becomes 398 and the width 415.
    const int derecha = qMax(StaticText1->geometry().right(), bProbarConexion->geometry().right());
    const int abajo = StaticText1->geometry().bottom();
    GroupBox2->setGeometry(8, 8, qMax(398, derecha + 17), qMax(217, abajo + 20));
}

void TformMenuPrincipal::construirPaginaExtraer()
{
    tabExtraer = nuevaPagina(tab, "tabExtraer", QStringLiteral("Extraer documentos"));
    // Two reference sizes for the anchors at the end: the group is placed relative to the page,
    // and the boxes relative to the group. The positions below assume these sizes and must change
    // together with them.
    const QSize paginaDiseno(630, 339);
    const QSize grupoDiseno(618, 325);

    GroupBox1 = new QGroupBox(tabExtraer);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(QRect(QPoint(5, 5), grupoDiseno));

    Label1 = nuevaEtiqueta(GroupBox1, "Label1", QStringLiteral("Nombre del campo de tipo CLOB, RAW"));
    Label2 = nuevaEtiqueta(GroupBox1, "Label2",
                           QStringLiteral("Carpeta en la que se extraerán los documentos"));
    Label3 = nuevaEtiqueta(GroupBox1, "Label3", QStringLiteral("Campo con nombre del documento"));
    // The boxes keep their right ends; a wide label column takes its room from their width.
    const int d = desplazamientoColumna({Label1, Label2, Label3}, 231);

    txtNombreCampoCLOB = nuevaCaja(GroupBox1, "txtNombreCampoCLOB", Label1->text());
    // What d adds to the left it takes from the width: 235 + 376 = 611, and with d = 20, 255 + 356
    // = 611. The same holds for the folder box, which ends at 583 and so never reaches the button
    // at 590.
    txtNombreCampoCLOB->setGeometry(235 + d, 16, 376 - d, 21);
    txtRuta = nuevaCaja(GroupBox1, "txtRuta", Label2->text());
    txtRuta->setGeometry(235 + d, 42, 348 - d, 21);
    bSelRuta = new QPushButton(QStringLiteral("..."), GroupBox1);
    bSelRuta->setObjectName(QStringLiteral("bSelRuta"));
    bSelRuta->setAccessibleName(QStringLiteral("Seleccionar carpeta"));
    bSelRuta->setCursor(Qt::PointingHandCursor);
    bSelRuta->setGeometry(590, 41, 22, 21);
    txtNombreCampoDocumento = nuevaCaja(GroupBox1, "txtNombreCampoDocumento", Label3->text());
    txtNombreCampoDocumento->setGeometry(235 + d, 69, 376 - d, 21);
    colocarEtiquetaIzquierda(Label1, txtNombreCampoCLOB, 231 + d);
    colocarEtiquetaIzquierda(Label2, txtRuta, 231 + d);
    colocarEtiquetaIzquierda(Label3, txtNombreCampoDocumento, 231 + d);

    opReemplazar = nuevaCasilla(GroupBox1, "opReemplazar",
                                QStringLiteral("Reemplazar documento en destino por el extraido si existe"));
    colocarCasilla(opReemplazar, 235 + d, 95, 315, 17);

    GroupBox3 = new QGroupBox(
        QStringLiteral("Discriminar para separar doc. en carpetas en extracción múltiple"), GroupBox1);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    opSepararDocumentos = nuevaCasilla(
        GroupBox3, "opSepararDocumentos",
        QStringLiteral("Separar documentos automáticamente en carpetas diferentes"));
    colocarCasilla(opSepararDocumentos, 22, 30, 353, 17);
    Label10 = nuevaEtiqueta(GroupBox3, "Label10", QStringLiteral("Posción inicial"));
    txtDiscriminarPosInicio = nuevaCaja(GroupBox3, "txtDiscriminarPosInicio", Label10->text());
    txtDiscriminarPosInicio->setGeometry(91, 65, 30, 21);
    txtDiscriminarPosInicio->setText(QStringLiteral("0"));
    // Placed after its box, whose position limits how far right the label may reach.
    colocarEtiquetaAntesDe(Label10, 21, txtDiscriminarPosInicio);
    Label11 = nuevaEtiqueta(GroupBox3, "Label11", QStringLiteral("Número de caracteres"));
    txtDiscriminarnCaracteres = nuevaCaja(GroupBox3, "txtDiscriminarnCaracteres", Label11->text());
    txtDiscriminarnCaracteres->setGeometry(265, 65, 29, 21);
    txtDiscriminarnCaracteres->setText(QStringLiteral("0"));
    colocarEtiquetaAntesDe(Label11, 156, txtDiscriminarnCaracteres);

    StaticText2 = nuevoTextoGranate(
        GroupBox3, "StaticText2",
        QStringLiteral("Se creará una carpeta cuyo nombre será el valor de este rango (desde pos. "
                       "inicial hasta pos. final del campo que contenga el nombre del fichero)."),
        true);
    colocarTextoFijo(StaticText2, 16, 98, 393, 32);
    StaticText3 = nuevoTextoGranate(
        GroupBox3, "StaticText3",
        QStringLiteral("Se tomará como carpeta raíz la indicada en \"Carpeta en la que se extraerán "
                       "los documentos\"."),
        true);
    // Normally at 137, since the text above ends at 129. If that text wraps into more lines and
    // becomes 45 high, it ends at 142 and this one starts at 150.
    colocarTextoFijo(StaticText3, 16, qMax(137, StaticText2->geometry().bottom() + 8), 393, 32);
    const int anchoGrupo3 = qMax(425, opSepararDocumentos->geometry().right() + 12);
    // Grows with the check box and the last text. As designed, that text ends at 168 and 168 + 9
    // gives the 177 of the design height; the check box asks for 386, less than 425.
    GroupBox3->setGeometry(48, 128, anchoGrupo3, qMax(177, StaticText3->geometry().bottom() + 9));

    // Left and right together make a box widen with its parent. The folder button has top and
    // right alone, so it keeps its width and follows the right border. The group box adds the
    // bottom edge to fill the page.
    const Qt::Edges estirar = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge;
    anclar(txtNombreCampoCLOB, estirar, grupoDiseno);
    anclar(txtRuta, estirar, grupoDiseno);
    anclar(bSelRuta, Qt::TopEdge | Qt::RightEdge, grupoDiseno);
    anclar(txtNombreCampoDocumento, estirar, grupoDiseno);
    anclar(GroupBox1, estirar | Qt::BottomEdge, paginaDiseno);
}

void TformMenuPrincipal::construirPaginaAsignacion()
{
    tabAsignacion = nuevaPagina(tab, "tabAsignacion", QStringLiteral("Asignación carpetas"));

    Panel7 = nuevoPanel(tabAsignacion, "Panel7");
    Panel7->setMinimumHeight(32);
    StaticText6 = nuevoTextoGranate(
        Panel7, "StaticText6",
        QStringLiteral("Se añadirán aquí las carpetas a las que se hará copia de los documentos. Se "
                       "utilizará  la discriminación (carácter origen y número de caracteres) para "
                       "separar los documentos en las diferentes subcarpetas seleccionadas."),
        true);
    auto *disposicion7 = new QVBoxLayout(Panel7);
    disposicion7->setContentsMargins(0, 0, 0, 0);
    disposicion7->addWidget(StaticText6);

    Splitter3 = nuevoDivisor(tabAsignacion, Qt::Horizontal, "Splitter3", 5);
    tablaAsignacion = new TablaAsignacion(Splitter3);
    Panel2 = nuevoPanel(Splitter3, "Panel2");
    bTInsertar = nuevoBotonImagen(Panel2, "bTInsertar", QStringLiteral("&Añadir"),
                                  QStyle::SP_FileDialogNewFolder,
                                  QStringLiteral("Inserta un nuevo elemento en la lista"));
    bTEliminar = nuevoBotonImagen(Panel2, "bTEliminar", QStringLiteral("&Eliminar"),
                                  QStyle::SP_DialogDiscardButton,
                                  QStringLiteral("Elimina el elemento actual de la lista"));
    bTEliminarTodos = nuevoBotonImagen(Panel2, "bTEliminarTodos", QStringLiteral("Eliminar &todos"),
                                       QStyle::SP_TrashIcon,
                                       QStringLiteral("Elimina todos los elementos de la lista"));
    bTGuardar = nuevoBotonImagen(Panel2, "bTGuardar", QStringLiteral("&Guardar"),
                                 QStyle::SP_DialogSaveButton,
                                 QStringLiteral("Guarda la lista actual en un fichero"));
    BitBtn1 = nuevoBotonImagen(Panel2, "BitBtn1", QStringLiteral("A&brir"),
                               QStyle::SP_DialogOpenButton,
                               QStringLiteral("Abre una lista existente"));
    const int anchoBoton =
        anchoComun({bTInsertar, bTEliminar, bTEliminarTodos, bTGuardar, BitBtn1}, 95);
    bTInsertar->setGeometry(9, 24, anchoBoton, 25);
    bTEliminar->setGeometry(9, 57, anchoBoton, 25);
    bTEliminarTodos->setGeometry(9, 84, anchoBoton, 25);
    bTGuardar->setGeometry(9, 117, anchoBoton, 25);
    BitBtn1->setGeometry(9, 149, anchoBoton, 25);
    opAsignacionSinDuplicados =
        nuevaCasilla(Panel2, "opAsignacionSinDuplicados", QStringLiteral("Sin duplicados"));
    colocarCasilla(opAsignacionSinDuplicados, 8, 216, 97, 17);
    // The controls in this panel have fixed positions and no layout, so Qt cannot derive a minimum
    // from them. In the design both terms agree: 95 + 17 = 112 for the buttons and 104 + 8 = 112
    // for the check box. A longer caption in either raises the limit.
    Panel2->setMinimumWidth(qMax(anchoBoton + 17, opAsignacionSinDuplicados->geometry().right() + 8));
    // Keeps the lowest control visible: the check box at 216 with a height of 17 gives a minimum
    // of 233.
    Panel2->setMinimumHeight(opAsignacionSinDuplicados->geometry().bottom() + 1);

    tablaAsignacion->setObjectName(QStringLiteral("tablaAsignacion"));
    tablaAsignacion->setAccessibleName(QStringLiteral("Asignación carpetas"));
    tablaAsignacion->setFrameStyle(QFrame::Box | QFrame::Plain);
    tablaAsignacion->setTabKeyNavigation(true);
    // A view does not take ownership of its model, so the window is made its parent and destroys
    // it.
    modeloAsignacion = new ModeloAsignacion(this);
    tablaAsignacion->setModel(modeloAsignacion);

    Splitter3->addWidget(tablaAsignacion);
    Splitter3->addWidget(Panel2);
    // Extra width goes to the table; the button panel stays as it is until the user drags the
    // handle.
    Splitter3->setStretchFactor(0, 1);
    Splitter3->setStretchFactor(1, 0);
    Splitter3->setSizes({513, Panel2->minimumWidth()});

    Panel6 = nuevoPanel(tabAsignacion, "Panel6");
    Panel6->setFixedHeight(49);
    StaticText4 = nuevoTextoGranate(
        Panel6, "StaticText4",
        QStringLiteral("Pulse la tecla Insertar para añadir un nuevo elemento."), false);
    StaticText4->move(8, 8);
    StaticText5 = nuevoTextoGranate(
        Panel6, "StaticText5",
        QStringLiteral("Pulse las teclas Control  + Suprimir para eliminar el elemento actual."),
        false);
    StaticText5->move(7, 27);

    auto *disposicion = new QVBoxLayout(tabAsignacion);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->setSpacing(0);
    disposicion->addWidget(Panel7);
    // The middle section alone stretches, so the explanation above and the key hints below keep to
    // their own height.
    disposicion->addWidget(Splitter3, 1);
    disposicion->addWidget(Panel6);
}

void TformMenuPrincipal::construirPaginaTarea()
{
    tabTarea = nuevaPagina(tab, "tabTarea", QStringLiteral("Tarea programada"));
    Label12 = nuevaEtiqueta(tabTarea, "Label12", QStringLiteral("Opción aún no disponible"));
    Label12->move(24, 16);
}

// Puts the log pane and its save button side by side. During a batch run this page stays enabled,
// unlike the others, so controlesDuranteEjecucion() has to disable the save button separately. A
// control added here needs the same attention.
void TformMenuPrincipal::construirPaginaLog()
{
    tabLog = nuevaPagina(tab, "tabLog", QStringLiteral("Log - Resultado"));

    Splitter2 = nuevoDivisor(tabLog, Qt::Horizontal, "Splitter2", 5);
    txtLog = new CajaTextoGrande(Splitter2);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setAccessibleName(QStringLiteral("Log - Resultado"));
    // With both bars permanently shown, the text area keeps its size while lines arrive during a
    // run.
    txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Panel1 = new QFrame(Splitter2);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bGuardarLog = nuevoBotonImagen(Panel1, "bGuardarLog", QStringLiteral("&Guardar"),
                                   QStyle::SP_DialogSaveButton,
                                   QStringLiteral("Guarda los log actuales en un fichero"));
    const int anchoBoton = anchoComun({bGuardarLog}, 95);
    bGuardarLog->setGeometry(9, 21, anchoBoton, 25);
    // Equal margins of 9 pixels on both sides of the button, which has no layout to protect it
    // from being cut.
    Panel1->setMinimumWidth(anchoBoton + 18);

    Splitter2->addWidget(txtLog);
    Splitter2->addWidget(Panel1);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter2->setSizes({512, Panel1->minimumWidth()});

    auto *disposicion = new QVBoxLayout(tabLog);
    disposicion->setContentsMargins(0, 0, 0, 0);
    disposicion->addWidget(Splitter2);
}

void TformMenuPrincipal::establecerOrdenTabulacion()
{
    // The order is not the visual one: the grid comes before the query, and the number of
    // characters before the start position. Controls on hidden pages are skipped by Qt while
    // tabbing, so one chain can serve the six pages. A new control has to be inserted here to get
    // a defined place.
    cadenaTabulacion({tab, tabla, bEjecutarSQL, bExtraerActual, bExtraerTodos, txtSQL,
                      txtUsuario, txtContrasena, txtODBC, txtBD, txtBlobSize, bProbarConexion,
                      txtNombreCampoCLOB, txtRuta, bSelRuta, txtNombreCampoDocumento, opReemplazar,
                      txtDiscriminarnCaracteres, txtDiscriminarPosInicio, opSepararDocumentos,
                      bTInsertar, bTEliminar, bTEliminarTodos, bTGuardar, BitBtn1,
                      opAsignacionSinDuplicados, tablaAsignacion, bGuardarLog, txtLog});
}

void TformMenuPrincipal::conectarReacciones()
{
    // Routes a click through ejecutarReaccion(), the same path the grid's reactions take, instead
    // of calling the method directly. The inner lambdas copy the method pointer, because this
    // helper is gone when the click arrives. With the window as context object, the connection
    // ends when the window is destroyed.
    const auto alPulsar = [this](QAbstractButton *boton, void (TformMenuPrincipal::*reaccion)()) {
        connect(boton, &QAbstractButton::clicked, this,
                [this, reaccion] { ejecutarReaccion([this, reaccion] { (this->*reaccion)(); }); });
    };
    alPulsar(bEjecutarSQL, &TformMenuPrincipal::bEjecutarSQLClick);
    alPulsar(bExtraerActual, &TformMenuPrincipal::bExtraerActualClick);
    alPulsar(bExtraerTodos, &TformMenuPrincipal::bExtraerTodosClick);
    alPulsar(bProbarConexion, &TformMenuPrincipal::bProbarConexionClick);
    alPulsar(bSelRuta, &TformMenuPrincipal::bSelRutaClick);
    alPulsar(bTEliminar, &TformMenuPrincipal::bTEliminarClick);
    alPulsar(bTEliminarTodos, &TformMenuPrincipal::bTEliminarTodosClick);
    alPulsar(BitBtn1, &TformMenuPrincipal::BitBtn1Click);
    // Only a click by the user: the load at start calls the reaction itself.
    alPulsar(opAsignacionSinDuplicados, &TformMenuPrincipal::opAsignacionSinDuplicadosClick);
    alPulsar(bGuardarLog, &TformMenuPrincipal::bGuardarLogClick);
    alPulsar(bTInsertar, &TformMenuPrincipal::bTInsertarClick);
    alPulsar(bTGuardar, &TformMenuPrincipal::bTGuardarClick);
    // A rejected edit arrives as a signal with its message, so it goes straight to the error
    // display without passing through ejecutarReaccion().
    connect(tablaAsignacion, &TablaAsignacion::edicionRechazada, this,
            &TformMenuPrincipal::mostrarError);

    // The navigator's buttons and the grid's current row.
    enlazarRejilla();

    // The assignment table "exits" when the focus goes from it (or its cell editor) to another
    // control of this window; leaving the application does not count.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *ahora) {
        // Qt reports a null widget when the application gains or loses the focus. Those changes
        // stop here, as does a focus change that arrives when the table no longer exists.
        if (!antes || !ahora || !tablaAsignacion)
            return;
        // The comparison is needed because isAncestorOf() is false for the widget itself. The cell
        // editor is a descendant of the table, so going from a cell to its editor and back counts
        // as staying inside.
        const auto enTabla = [this](QWidget *w) {
            return w == tablaAsignacion || tablaAsignacion->isAncestorOf(w);
        };
        // Going from the table to a button of this window runs the exit reaction; going to a
        // dialog does not, because that control's window() is the dialog.
        if (enTabla(antes) && !enTabla(ahora) && ahora->window() == this)
            ejecutarReaccion([this] { tablaAsignacionExit(); });
    });
}
