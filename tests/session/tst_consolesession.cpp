#include "CalibrationApproval.h"
#include "CalibrationFigures.h"
#include "CertificateWriter.h"
#include "ConsoleSession.h"
#include "FakeConsole.h"
#include "LoopbackController.h"
#include "RecordStore.h"
#include "RecordWriter.h"
#include "RunJournal.h"
#include "SigningKey.h"
#include "TcpSocket.h"
#include "WriteDataFrame.h"

#include <QDir>
#include <QJsonArray>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The records thread's answers, on a machine busy with other work.
constexpr int kWriterMs = 20000;

// A session in folders of its own, linked to a loopback controller.
struct Linked {
    Linked()
    {
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        session = std::make_unique<ConsoleSession>();
        console.port = controller.Port();
        socket.SetWindow(&console);
        encoder.SetSocket(socket.GetSocket());
        session->AttachLink(&socket, &encoder);
    }
    bool Connect()
    {
        socket.ConnectServer();
        return controller.WaitForClient() && QTest::qWaitFor([&] { return console.states.contains("connected!"); });
    }
    Reading At(int count) const
    {
        Reading reading;
        reading.id = 1;
        reading.count = count;
        reading.value = float(count);
        reading.row = 1;
        return reading;
    }

    QTemporaryDir home;
    LoopbackController controller;
    FakeConsole console;
    TcpSocket socket;
    WriteDataFrame encoder;
    std::unique_ptr<ConsoleSession> session;
};

std::shared_ptr<const SigningKey> MadeKey(const QString& file, const QString& name, const QString& function)
{
    const QString path = QDir(SigningKey::Folder()).filePath(file);
    auto key = std::make_shared<SigningKey>();
    if (SigningKey::Create(path, name, function, "pass").isEmpty() && key->Load(path).isEmpty())
        key->Unlock("pass");
    return key;
}

// A finished calibration signed by whoever performed it, as Finish writes
// it; its row, once written.
qint64 Performed(ConsoleSession& session, const std::shared_ptr<const SigningKey>& performer)
{
    RecordWriter::Entry entry;
    entry.kind = "calibration";
    entry.node = 7;
    entry.signer = performer;
    entry.content = { { "serial", "SN-0042" }, { "finished", "2026-03-11T09:00:00.000+01:00" },
                      { "performedBy", QJsonObject { { "name", performer->Name() }, { "function", performer->Function() },
                                                     { "key", QString(performer->PublicKey().toHex()) } } } };
    QSignalSpy written(session.Writer(), SIGNAL(Written(qint64, qint64, qint64)));
    const qint64 ticket = session.Writer()->Append({ entry });
    for (int i = 0; i < written.count() || written.wait(kWriterMs); ++i)
        if (written.at(i).at(0).toLongLong() <= ticket && written.at(i).at(1).toLongLong() >= ticket)
            return written.at(i).at(2).toLongLong() - (written.at(i).at(1).toLongLong() - ticket);
    return 0;
}

} // namespace

class TestConsoleSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("tst_consolesession")); }

    // The journal has each reading before the trend hears of it, and the
    // trend before the figures.
    void readingReachesJournalThenTrendThenFigures()
    {
        Linked rig;
        rig.session->Figures()->SetAverageNumber(2);
        QStringList order;
        int journalLinesAtTrend = 0;
        connect(rig.session.get(), &ConsoleSession::ReadingAccepted, this, [&] {
            order << "trend";
            journalLinesAtTrend = rig.session->Journal()->LastLine();
        });
        connect(rig.session->Figures(), &CalibrationFigures::MeanChanged, this, [&] { order << "figures"; });
        rig.session->AcceptReading(rig.At(10));
        QCOMPARE(journalLinesAtTrend, 2); // the header and the reading
        rig.session->AcceptReading(rig.At(12));
        QCOMPARE(journalLinesAtTrend, 3);
        QCOMPARE(order, QStringList({ "trend", "trend", "figures" }));
        QCOMPARE(rig.session->Figures()->Average(), 11.0f);
    }

    // Readings within one tick share a row, which shows the newest; a new
    // run counts rows from 1 and gives none before its first reading.
    void readingsWithinATickShareARow()
    {
        Linked rig;
        ReadingRun& run = rig.session->Run();
        float value = 0;
        int row = 0;
        QSignalSpy accepted(rig.session.get(), SIGNAL(ReadingAccepted(Reading)));
        rig.session->AcceptCount(1, 100);
        rig.session->AcceptCount(1, 300);
        QCOMPARE(accepted.count(), 2);
        QCOMPARE(accepted.at(1).at(0).value<Reading>().row, 1);
        QVERIFY(run.TakeRow(&value, &row));
        QCOMPARE(row, 1);
        QCOMPARE(value, accepted.at(1).at(0).value<Reading>().value);
        QVERIFY(!run.TakeRow(&value, &row));
        rig.session->AcceptCount(1, 200);
        QCOMPARE(accepted.at(2).at(0).value<Reading>().row, 2);
        rig.session->RestartRun();
        QVERIFY(!run.TakeRow(&value, &row));
        rig.session->AcceptCount(1, 200);
        QVERIFY(run.TakeRow(&value, &row));
        QCOMPARE(row, 1);
        QCOMPARE(rig.session->Journal()->LastLine(), 2); // a journal of its own
    }

    // The report's rows and figures without a window: a variation of 0
    // leaves an empty text empty, a restart of the averaging clears the
    // figures and a new run the rows.
    void reportTextsFollowTheRun()
    {
        Linked rig;
        rig.session->Figures()->SetAverageNumber(2);
        CalibrationFigures::Inputs inputs;
        inputs.trueValue = 0.56;
        inputs.tolerance = 10;
        rig.session->AcceptCount(1, 100);
        rig.session->AcceptCount(1, 100);
        QStringList row;
        QVERIFY(rig.session->TakeRow(&row));
        QCOMPARE(row.mid(2), (QStringList { "0.5600", "1" }));
        QVERIFY(QDateTime::fromString(row[1], "yyyy.MM.dd.hh:mm:ss").isValid());
        rig.session->EvaluateFigures(inputs);
        QCOMPARE(rig.session->Report().Shown().error, QString("0.00"));
        QCOMPARE(rig.session->Report().Shown().variation, QString());
        rig.session->MarkStep("3-");
        rig.session->AcceptCount(1, 300);
        QVERIFY(rig.session->TakeRow(&row));
        const CalibrationFigures::Result result = rig.session->EvaluateFigures(inputs);
        QCOMPARE(rig.session->Report().Shown().variation, QString::number(result.variation, 'f', 2));
        const ReportExport::Statistics statistics = rig.session->ReportStatistics(" 0.56 ", "-1");
        QCOMPARE(statistics.trueValue, QString("0.56"));
        QCOMPARE(statistics.background, QString()); // no figure of its range
        QCOMPARE(statistics.expandedUncertainty, rig.session->Report().Shown().expandedUncertainty);
        QCOMPARE(statistics.verdict, CalibrationFigures::VerdictKey(result.verdict));
        const ReportExport::Table table = rig.session->Report().Table();
        QCOMPARE(table.rows.size(), 2);
        QCOMPARE(table.rows[0][0], QString("3-"));
        QCOMPARE(table.rows[1][0], QString());

        rig.session->RestartAveraging();
        QCOMPARE(rig.session->Report().Shown().error, QString());
        QCOMPARE(rig.session->Report().Rows(), 2);
        rig.session->RestartRun();
        QCOMPARE(rig.session->Report().Rows(), 0);
    }

    // The trend is kept without a window: readings, the means of full
    // windows, a step that starts a new stretch of means, and a new run.
    void trendIsKeptWithoutAWindow()
    {
        Linked rig;
        rig.session->Figures()->SetAverageNumber(2);
        for (int count : { 100, 200, 300 })
            rig.session->AcceptCount(1, count);
        const RunTrend& trend = rig.session->Trend();
        QCOMPARE(trend.Readings(), 3);
        QCOMPARE(trend.ReadingPoints().Points().constLast(), QPointF(3, double(float(300 * 0.0056))));
        QCOMPARE(trend.Means().Points().size(), 2);
        rig.session->MarkStep("1-");
        rig.session->RestartAveraging();
        QCOMPARE(trend.Steps(), (QVector<QPointF> { QPointF(3, double(float(300 * 0.0056))) }));
        rig.session->AcceptCount(1, 100);
        rig.session->AcceptCount(1, 100);
        QCOMPARE(trend.Finished().size(), 1);
        QCOMPARE(trend.Finished()[0].means.size(), 2);
        QCOMPARE(trend.Means().Points(), (QVector<QPointF> { QPointF(5, double(float(100 * 0.0056))) }));
        rig.session->RestartRun();
        QCOMPARE(trend.Readings(), 0);
        QVERIFY(trend.Finished().isEmpty() && trend.Steps().isEmpty());
    }

    void averagingWindowIsHeldAtItsMinimum()
    {
        Linked rig;
        rig.session->Figures()->SetAverageNumber(19);
        QVERIFY(rig.session->HoldMinimumAverageNumber());
        QCOMPARE(rig.session->Figures()->AverageNumber(), ConsoleSession::kMinAverageNumber);
        QVERIFY(!rig.session->HoldMinimumAverageNumber());
    }

    // A node's first point reads its coefficients back: the page follows
    // the node before the request goes out on the wire.
    void firstPointReadsTheNodeBack()
    {
        Linked rig;
        QVERIFY(rig.Connect());
        QSignalSpy following(rig.session.get(), SIGNAL(ReadBackStarting(int)));
        rig.session->Figures()->SetAverageNumber(1);
        rig.session->AcceptReading(rig.At(16));
        rig.session->Figures()->Evaluate(CalibrationFigures::Inputs());
        const ConsoleSession::CalcEntry entry = rig.session->TakePoint(3, QStringLiteral("SN-1"), CalibrationBook::AsFound);
        QCOMPARE(entry.range, 0); // no true value: the calibration page takes nothing
        QCOMPARE(following.count(), 1);
        QCOMPARE(following.at(0).at(0).toInt(), 3);
        QVERIFY(QTest::qWaitFor([&] { return rig.controller.Received().toHex().contains("ff0d03"); }, 5000));
        QVERIFY(rig.session->CalibrationOpen(3));
        QVERIFY(!rig.session->CalibrationOpen(4));
    }

    void coefficientIsHeldToTheField_data()
    {
        QTest::addColumn<double>("trueValue");
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("warned");
        QTest::newRow("within") << 0.09 << 0.1 << 1.0 << double(0.9f) << false;
        QTest::newRow("above") << 9.0 << 1.0 << 1.0 << 5.0 << true;
        QTest::newRow("below") << 0.00001 << 1.0 << 1.0 << 0.0001 << true;
        QTest::newRow("edge") << 5.0 << 1.0 << 1.0 << 5.0 << false;
    }
    void coefficientIsHeldToTheField()
    {
        QFETCH(double, trueValue);
        QFETCH(double, measured);
        QFETCH(double, current);
        QFETCH(double, expected);
        QFETCH(bool, warned);
        Linked rig;
        rig.session->TakePoint(2, QStringLiteral("SN-2"), CalibrationBook::AsFound);
        QSignalSpy warnings(rig.session.get(), SIGNAL(Warning(QString, QString)));
        QCOMPARE(rig.session->Coefficient(2, 1, trueValue, measured, current, 0.0001, 5.0), expected);
        QCOMPARE(warnings.count(), warned ? 1 : 0);
    }

    void toleranceLimits()
    {
        float upper = 0;
        float lower = 0;
        QVERIFY(ConsoleSession::ToleranceLimits(0.09, 10, &upper, &lower));
        QCOMPARE(upper, 0.099f);
        QCOMPARE(lower, 0.081f);
        // A true value or tolerance that is none gives no limits.
        QVERIFY(!ConsoleSession::ToleranceLimits(CalibrationFigures::kEmpty, 10, &upper, &lower));
        QVERIFY(!ConsoleSession::ToleranceLimits(0.09, CalibrationFigures::kEmpty, &upper, &lower));
    }

    // Saving the fields leaves the anchor's ini as it was; one kept there
    // by an earlier console is still read.
    void recordFieldsAreKeptApartFromTheAnchor()
    {
        Linked rig;
        QSettings(ConsoleSession::SettingsPath(), QSettings::IniFormat)
            .setValue("records/customer", "Earlier Customer");
        QFile anchor(ConsoleSession::SettingsPath());
        QVERIFY(anchor.open(QIODevice::ReadOnly));
        const QByteArray before = anchor.readAll();
        anchor.close();
        QCOMPARE(ConsoleSession::RecordField("customer", "none").toString(), QString("Earlier Customer"));
        ConsoleSession::SaveRecordFields({ { "customer", "New Customer" }, { "intervalMonths", 6 } });
        QCOMPARE(ConsoleSession::RecordField("customer", "none").toString(), QString("New Customer"));
        QCOMPARE(ConsoleSession::RecordField("intervalMonths", 12).toInt(), 6);
        QCOMPARE(ConsoleSession::RecordField("operator", "none").toString(), QString("none"));
        QVERIFY(anchor.open(QIODevice::ReadOnly));
        QCOMPARE(anchor.readAll(), before);
    }

    // Where the records are and how many rows they keep, once the writer
    // has the store open; the same words a window shows.
    void recordsStateFollowsTheWriter()
    {
        Linked rig;
        QSignalSpy opened(rig.session->Writer(), SIGNAL(Opened()));
        QVERIFY(opened.count() > 0 || opened.wait(kWriterMs));
        QVERIFY(QTest::qWaitFor([&] { return rig.session->RecordsState().contains("rows kept"); }, kWriterMs));
        QVERIFY(rig.session->RecordsState().contains(rig.home.path()));
        QVERIFY(!rig.session->RecordsLost());
    }

    void decisionIsRecordedThenItsCertificateWritten_data()
    {
        QTest::addColumn<QString>("reviewer");
        QTest::addColumn<bool>("approve");
        QTest::addColumn<int>("past"); // rows after the calibration the decision names
        QTest::addColumn<QString>("said"); // the refusal, else the last word of the decision
        QTest::newRow("approved by a second person")
            << "manager" << true << 0 << "Record %1 is approved; certificate issued: ";
        QTest::newRow("rejected with a reason") << "manager" << false << 0
                                                << "Record %1 is rejected; its certificate stays a draft.";
        QTest::newRow("by the performer") << "performer" << true << 0
                                          << "A. Tester performed this calibration; a second person approves it";
        QTest::newRow("a record that is none") << "manager" << true << 5 << "there is no record %1";
        QTest::newRow("without a key") << "" << true << 0 << "no key was given";
    }
    // The approval flow without a window: the decision's row is signed by
    // the reviewer, then the certificate is made from it; a refusal says
    // why and writes nothing.
    void decisionIsRecordedThenItsCertificateWritten()
    {
        QFETCH(QString, reviewer);
        QFETCH(bool, approve);
        QFETCH(int, past);
        QFETCH(QString, said);
        SigningKey::SetLeastWorkForTests(true);
        Linked rig;
        QSignalSpy opened(rig.session->Writer(), SIGNAL(Opened()));
        QVERIFY(opened.count() > 0 || opened.wait(kWriterMs));
        const QMap<QString, std::shared_ptr<const SigningKey>> keys {
            { "performer", MadeKey("p.key", "A. Tester", "Technician") },
            { "manager", MadeKey("m.key", "Q. Manager", "Quality manager") } };
        // Only the manager is trusted, and to approve.
        QFile ring(rig.session->KeyringPath());
        QVERIFY(ring.open(QIODevice::WriteOnly)
                && ring.write(R"({"keys":[{"name":"Q. Manager","public":")" + keys["manager"]->PublicKey().toHex()
                              + R"(","approves":true,"from":"2026-01-01","until":"2999-12-31"}]})") > 0);
        ring.close();
        const qint64 calibration = Performed(*rig.session, keys["performer"]);
        QVERIFY(calibration > 0);
        QCOMPARE(rig.session->NewestRecord(), calibration);
        const qint64 record = calibration + past;
        said.replace("%1", QString::number(record));

        QSignalSpy told(rig.session.get(), SIGNAL(DecisionSaid(qint64, QString)));
        const QString refusal = rig.session->Decide(record, keys.value(reviewer), approve, "wrong source");
        const RecordStore& store = *rig.session->Store();
        if (!said.startsWith("Record")) {
            QCOMPARE(refusal, said);
            QCOMPARE(told.count(), 0);
            // Rows are written in their order: nothing was queued before the next.
            QCOMPARE(Performed(*rig.session, keys["performer"]), calibration + 1);
            return;
        }
        QCOMPARE(refusal, QString());
        QVERIFY(rig.session->Decide(record, keys["manager"], true, QString()).contains("still being written"));
        QVERIFY(QTest::qWaitFor([&] { return told.count() == 2; }, kWriterMs));
        QCOMPARE(told.at(0).at(1).toString(),
                 QString(approve ? "Approving record %1..." : "Rejecting record %1...").arg(record));
        QCOMPARE(told.at(1).at(0).toLongLong(), record);
        const QString last = told.at(1).at(1).toString();
        QVERIFY2(last.startsWith(said), qPrintable(last));
        const CalibrationApproval::Decision decision = CalibrationApproval::Of(store, store.RowAt(record));
        QVERIFY(decision.Decided() && decision.approved == approve);
        QCOMPARE(decision.approver.fingerprint, keys["manager"]->Fingerprint());
        const QString certificate = approve ? QDir::fromNativeSeparators(last.mid(said.size()))
            : QDir(rig.session->Certificates()->Folder()).filePath(QString("draft-record-%1.pdf").arg(record));
        QVERIFY2(QFileInfo(certificate).size() > 0, qPrintable(certificate));
        QVERIFY(!QFileInfo(certificate).fileName().startsWith("draft") || !approve);
    }

    // The records tab's choice of a lab server: kept with the fields, never
    // with a password, for the next start; --records wins over it.
    void chosenServerTakesEffectAtTheNextStart()
    {
        Linked rig;
        const QString local = RecordStore::DefaultPath();
        const QString server = "postgresql://dosegate_console@127.0.0.1:1/records";
        for (const char* refused : { "postgresql://dosegate_console:s3cret@127.0.0.1:1/records", "db.lab:5432/records",
                                     "postgresql://127.0.0.1:1/", "http://db.lab/records" })
            QVERIFY2(!rig.session->ChooseServer(refused).isEmpty(), refused);
        QVERIFY(rig.session->ChooseServer("postgresql://u:s3cret@h/d").contains("pgpass"));
        QFile fields(ConsoleSession::FieldsPath());
        QVERIFY(!fields.open(QIODevice::ReadOnly) || !fields.readAll().contains("s3cret"));
        QCOMPARE(ConsoleSession::RecordsLocation(), local);

        QCOMPARE(rig.session->ChooseServer(" " + server + " "), QString());
        QCOMPARE(ConsoleSession::ChosenServer(), server);
        QCOMPARE(ConsoleSession::RecordsLocation(), server);
        QCOMPARE(rig.session->Writer()->Path(), local); // this run's records stay where they are
        QVERIFY(rig.session->RecordsPlaceText().contains("From the next start"));
        {
            ConsoleSession next;
            QCOMPARE(next.Writer()->Path(), server);
            QVERIFY(!next.RecordsPlaceText().contains("From the next start"));
        }
        RecordStore::SetLocation("postgresql://other@127.0.0.1:1/given");
        QCOMPARE(ConsoleSession::RecordsLocation(), QString("postgresql://other@127.0.0.1:1/given"));
        RecordStore::SetLocation(QString());

        QCOMPARE(rig.session->ChooseServer(QString()), QString());
        QCOMPARE(ConsoleSession::RecordsLocation(), local);
        QVERIFY(!rig.session->RecordsPlaceText().contains("From the next start"));
    }
};

QTEST_MAIN(TestConsoleSession)
#include "tst_consolesession.moc"
