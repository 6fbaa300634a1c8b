// The grid's model over the forward-only result: lazy reading, cells, current record.

#include "baseDatos.h"
#include "consulta.h"
#include "entornoPruebas.h"
#include "modeloResultado.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int numeroFilas = 1000;
// Taken from the model, so the expected row counts follow a change of page size.
const int pagina = ModeloResultado::filasPorLectura;

// Reads with the default display role, so it returns the text the grid would paint. Rows and
// columns count from 0.
QString celda(const ModeloResultado *modelo, int fila, int columna)
{
    return modelo->data(modelo->index(fila, columna)).toString();
}

QString cabecera(const ModeloResultado *modelo, int fila)
{
    return modelo->headerData(fila, Qt::Vertical).toString();
}

} // namespace

// Runs each test on a fresh Consulta over the shared connection bd_, reading a table of
// numeroFilas records that initTestCase fills. Record n has id n and sits at position n - 1, so an
// id shows at once whether the cursor and the grid agree. Tests move the cursor through Consulta
// and compare its fields with the cells, row headers and signals of its model. The table has to
// stay as it was filled, because the tests share it.
class PruebaModelo : public QObject {
    Q_OBJECT
public:
    explicit PruebaModelo(Motor motor) : motor_(motor) {}

private:
    // Has to stay declared before bd_, whose initialiser reads it; members are built in order of
    // declaration.
    Motor motor_;
    BaseDatos bd_{aperturaDe(motor_)};

    // ORDER BY id is what ties position to id: without it the server may return the rows in
    // another order and the expected cells would not hold.
    void abrir(Consulta &consulta)
    {
        consulta.abrir(bd_, "SELECT id, nombre, doc, nota, cantidad FROM bdp_modelo ORDER BY id");
    }

    QString id(Consulta &consulta) { return consulta.fieldByName("id").asString(); }

private slots:
    void initTestCase()
    {
        COMPROBAR_MOTOR(motor_);
        // The table is prepared over a connection of its own, apart from bd_, which connects when
        // the data is ready.
        auto c = conexionEscritura(motor_);
        c->ejecutar("DROP TABLE IF EXISTS bdp_modelo");
        c->ejecutar("CREATE TABLE bdp_modelo (id integer, nombre varchar(20), doc " + tipoDocumento(motor_.base)
                    + ", nota " + tipoTextoLargo(motor_.base) + ", cantidad integer)");
        const QString documento = motor_.base == Base::postgres ? "'\\x0102'::bytea" : "X'0102'";
        // In MariaDB's default mode || is a logical OR, so the text has to be joined with concat
        // there.
        const auto concatenar = [&](const QString &a, const QString &b) {
            return motor_.base == Base::mariadb ? "concat(" + a + ", " + b + ")" : a + " || " + b;
        };
        // Makes the records by recursion, with NULLs by divisibility: doc every 7, nota every 5,
        // cantidad every 3. Record 8 gets 'n8', a document, 'nota 8' and 80; record 105 = 3 · 5 ·
        // 7 gets three NULLs. The spaces in "x % 7" matter: QString::arg would take %7 for a
        // placeholder.
        c->ejecutar(QStringLiteral("INSERT INTO bdp_modelo WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL "
                                   "SELECT x + 1 FROM s WHERE x < %1) "
                                   "SELECT x, %2, CASE WHEN x % 7 = 0 THEN NULL ELSE %3 END, "
                                   "CASE WHEN x % 5 = 0 THEN NULL ELSE %4 END, "
                                   "CASE WHEN x % 3 = 0 THEN NULL ELSE x * 10 END FROM s")
                        .arg(numeroFilas)
                        .arg(concatenar("'n'", "x"), documento, concatenar("'nota '", "x")));
        bd_.conectar(parametrosDe(motor_), {});
    }

    // Qt's own checks of the model contract, through every move the window can make.
    void contratoDelModelo()
    {
        Consulta consulta;
        // Attached before the first opening, so it also watches the change from an empty model to
        // one with rows.
        QAbstractItemModelTester probador(consulta.modelo(),
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
        abrir(consulta);
        consulta.modelo()->fetchMore({});
        consulta.next();
        consulta.irARegistro(150);
        consulta.first();
        consulta.disableControls();
        // These steps run with the controls off, so the model has to catch up in one go at
        // enableControls, under the tester's eye.
        for (int i = 0; i < 400; ++i)
            consulta.next();
        consulta.enableControls();
        consulta.modelo()->fetchMore({});
        consulta.prior();
        consulta.refresh();
        consulta.last();
        consulta.first();
        // A result with no rows, then a closed query: both have to leave the model consistent.
        consulta.abrir(bd_, "SELECT id FROM bdp_modelo WHERE id < 0");
        consulta.cerrar();
        QCOMPARE(consulta.modelo()->rowCount(), 0);
    }

    void lecturaPerezosa()
    {
        Consulta consulta;
        abrir(consulta);
        ModeloResultado *modelo = consulta.modelo();
        // Opening reads one page; the rest waits for fetchMore.
        QCOMPARE(modelo->rowCount(), pagina);
        QVERIFY(modelo->canFetchMore({}));
        modelo->fetchMore({});
        QCOMPARE(modelo->rowCount(), 2 * pagina);
        // Ends when the model has met the end of the result. The last cell then shows that no row
        // was lost or repeated between pages.
        while (modelo->canFetchMore({}))
            modelo->fetchMore({});
        QCOMPARE(modelo->rowCount(), numeroFilas);
        QCOMPARE(celda(modelo, numeroFilas - 1, 0), QString::number(numeroFilas));
    }

    void celdas()
    {
        Consulta consulta;
        abrir(consulta);
        ModeloResultado *modelo = consulta.modelo();
        QCOMPARE(modelo->columnCount(), 5);
        QCOMPARE(modelo->headerData(2, Qt::Horizontal).toString(), QStringLiteral("doc"));
        // Record 8 (row 7) holds everything; record 105 (row 104) nothing but its id and name.
        QCOMPARE(celda(modelo, 7, 0), QStringLiteral("8"));
        QCOMPARE(celda(modelo, 7, 1), QStringLiteral("n8"));
        QCOMPARE(celda(modelo, 7, 2), QStringLiteral("(BLOB)"));
        QCOMPARE(celda(modelo, 7, 3), QStringLiteral("(MEMO)"));
        QCOMPARE(celda(modelo, 7, 4), QStringLiteral("80"));
        // Row 104 is record 105, whose three last columns are NULL. The loop below fetches pages
        // until that row exists.
        const int fila = 104;
        while (modelo->rowCount() <= fila)
            modelo->fetchMore({});
        // The case of the label tells a NULL from a value: (Blob) and (Memo) for NULL, (BLOB) and
        // (MEMO) for content.
        QCOMPARE(celda(modelo, fila, 2), QStringLiteral("(Blob)"));
        QCOMPARE(celda(modelo, fila, 3), QStringLiteral("(Memo)"));
        QCOMPARE(celda(modelo, fila, 4), QString());
        // The role returns a combination of flags, so the test masks out the one it asks about.
        QCOMPARE(modelo->data(modelo->index(fila, 4), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                 int(Qt::AlignRight));
        QVERIFY(!(modelo->flags(modelo->index(0, 0)) & Qt::ItemIsEditable));
        // Row headers number the records and mark the current one.
        QCOMPARE(cabecera(modelo, 0), QStringLiteral("\u25B6 1"));
        QCOMPARE(cabecera(modelo, 1), QStringLiteral("2"));
    }

    void registroActualDesdeLaRejilla()
    {
        Consulta consulta;
        abrir(consulta);
        // The row counts from 0, so row 41 is the record with id 42. The query's cursor has to
        // follow the choice made in the grid.
        consulta.modelo()->establecerRegistroActual(41);
        QCOMPARE(id(consulta), QStringLiteral("42"));
        QCOMPARE(consulta.modelo()->filaActual(), 41);
        consulta.next();
        QCOMPARE(id(consulta), QStringLiteral("43"));
        QCOMPARE(consulta.modelo()->filaActual(), 42);
    }

    // Moves past the rows held add them to the grid as the cursor goes.
    void siguienteMasAllaDeLaRejilla()
    {
        Consulta consulta;
        abrir(consulta);
        QSignalSpy movimientos(consulta.modelo(), &ModeloResultado::registroActualCambiado);
        // Goes to the last row held, so the next step is the first one to need a row the model
        // lacks. That step adds a single row, not a page.
        consulta.irARegistro(pagina - 1);
        consulta.next();
        QCOMPARE(id(consulta), QString::number(pagina + 1));
        QCOMPARE(consulta.modelo()->rowCount(), pagina + 1);
        QCOMPARE(consulta.modelo()->filaActual(), pagina);
        QCOMPARE(movimientos.last().first().toInt(), pagina);
    }

    // After a batch walked far ahead with the controls off, the grid shows the rows that
    // lead up to the current record, numbered as records.
    void saltoConControlesDesactivados()
    {
        Consulta consulta;
        abrir(consulta);
        ModeloResultado *modelo = consulta.modelo();
        consulta.disableControls();
        consulta.first();
        // From record 0, 600 steps lead to position 600, which holds id 601.
        for (int i = 0; i < 600; ++i)
            consulta.next();
        // With the controls off the model keeps its rows and its current row, however far the
        // cursor goes.
        QCOMPARE(modelo->rowCount(), pagina);
        QCOMPARE(modelo->filaActual(), 0);
        QSignalSpy movimientos(modelo, &ModeloResultado::registroActualCambiado);
        consulta.enableControls();
        QCOMPARE(id(consulta), QStringLiteral("601"));
        const int fila = modelo->filaActual();
        // The whole walk is announced by one signal, not by 600.
        QCOMPARE(movimientos.count(), 1);
        QCOMPARE(movimientos.first().first().toInt(), fila);
        // Row numbers are relative to the first record held: primerRegistro() plus the row gives
        // the position in the result. It is above 0 here because the model has let go of the first
        // records.
        QCOMPARE(modelo->primerRegistro() + fila, qint64(600));
        QVERIFY(modelo->primerRegistro() > 0);
        QCOMPARE(celda(modelo, fila, 0), QStringLiteral("601"));
        QCOMPARE(cabecera(modelo, fila), QStringLiteral("\u25B6 601"));
        QCOMPARE(celda(modelo, 0, 0), QString::number(modelo->primerRegistro() + 1));
        // The grid reads on from there.
        QVERIFY(modelo->canFetchMore({}));
        modelo->fetchMore({});
        QCOMPARE(celda(modelo, fila + 1, 0), QStringLiteral("602"));
    }

    void refrescarMuestraLoConfirmado()
    {
        if (motor_.base == Base::sqlite)
            QSKIP("an open SQLite cursor keeps writers out until it is closed");
        Consulta consulta;
        abrir(consulta);
        // Position 2 is id 3, so the changed record, id 2, is another one than the current, which
        // refresh has to keep.
        consulta.irARegistro(2);
        auto c = conexionEscritura(motor_);
        c->ejecutar("UPDATE bdp_modelo SET nombre = 'cambiado' WHERE id = 2");
        consulta.refresh();
        // Put back before the checks: a failing QCOMPARE leaves the function at once, and the
        // other tests expect 'n2'. The cell still shows 'cambiado' because the model read it
        // during refresh.
        c->ejecutar("UPDATE bdp_modelo SET nombre = 'n2' WHERE id = 2");
        QCOMPARE(celda(consulta.modelo(), 1, 1), QStringLiteral("cambiado"));
        QCOMPARE(id(consulta), QStringLiteral("3"));
        QCOMPARE(consulta.modelo()->filaActual(), 2);
    }

    void navegador()
    {
        Consulta consulta;
        abrir(consulta);
        consulta.last();
        QVERIFY(consulta.eof());
        QCOMPARE(id(consulta), QString::number(numeroFilas));
        ModeloResultado *modelo = consulta.modelo();
        QCOMPARE(celda(modelo, modelo->filaActual(), 0), QString::number(numeroFilas));
        QVERIFY(!modelo->canFetchMore({}));
        // Stepping back from the end clears eof and lands on the record before the last, not on
        // the last again.
        consulta.prior();
        QVERIFY(!consulta.eof());
        QCOMPARE(id(consulta), QString::number(numeroFilas - 1));
        consulta.refresh();
        QCOMPARE(id(consulta), QString::number(numeroFilas - 1));
        consulta.first();
        QCOMPARE(id(consulta), QStringLiteral("1"));
        QCOMPARE(modelo->primerRegistro(), qint64(0));
        QCOMPARE(modelo->filaActual(), 0);
        // From the first record, prior sets bof and stays where it is.
        consulta.prior();
        QVERIFY(consulta.bof());
        QCOMPARE(id(consulta), QStringLiteral("1"));
    }
};

// QTEST_MAIN builds the test object without arguments, and this class needs a Motor, so main is
// written out.
int main(int argc, char **argv)
{
    return ejecutarPorMotor<PruebaModelo>(argc, argv);
}

#include "pruebaModelo.moc"
