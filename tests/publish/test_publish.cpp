// The MQTT publisher against a real mosquitto broker that the test starts on a free localhost
// port: every result once and in order, the retained status, a broker that goes away and comes
// back (at least once), wrong credentials, TLS with a CA made for the test, the bound on waiting;
// the names in every result and the retained last result, the meter's own status, and a meter
// renamed while results stream (the old topic "offline", the Last Will moved, nothing lost).
#include <QtTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "publish/LivePublishing.h"
#include "publish/MqttPublisher.h"
#include "publish/MqttUrl.h"
#include "publish/PublishSettings.h"
#include "tests/common/BrokerProcess.h"

Q_DECLARE_METATYPE(MqttTarget)

namespace {
QByteArray Result(int n) { return QStringLiteral("{\"n\":%1,\"value\":%2}").arg(n).arg(n * 0.5).toUtf8(); }

// The lines "topic payload" of every results message, in order of arrival, whatever the topic.
QStringList ResultLines(Subscriber& subscriber) {
  QStringList out;
  for (const QString& line : subscriber.lines())
    if (line.section(' ', 0, 0).endsWith("/results")) out << line;
  return out;
}

QStringList Payloads(const QStringList& lines) {
  QStringList out;
  for (const QString& line : lines) out << line.section(' ', 1);
  return out;
}

// What QoS 1 promises, on the messages in order of arrival: each goes on from the highest seq so
// far, result by result, or repeats an earlier message whole; without the repeats, seq runs 1 to
// count, each the test's own number n, all from one publisher. Empty when kept, else what broke.
QString AtLeastOnce(const QStringList& payloads, int count, int* repeats = nullptr) {
  QStringList earlier;
  QString publisher;
  qint64 highest = 0;
  for (const QString& payload : payloads) {
    const QJsonArray results = QJsonDocument::fromJson(payload.toUtf8()).array();
    if (!results.isEmpty() && results[0].toObject()["seq"].toInteger() <= highest) {
      if (!earlier.contains(payload)) return "a repeat that is no earlier message: " + payload;
      if (repeats) ++*repeats;
      continue;
    }
    for (const QJsonValue& v : results) {
      if (publisher.isEmpty()) publisher = v["publisher"].toString();
      if (v["seq"].toInteger() != ++highest || v["n"].toInt() != highest || v["publisher"] != publisher)
        return QStringLiteral("result %1 expected in: %2").arg(highest).arg(payload);
    }
    earlier << payload;
  }
  if (!QRegularExpression("^[0-9a-f]{8}$").match(publisher).hasMatch()) return "the publisher's id: " + publisher;
  return highest == count ? QString() : QStringLiteral("%1 of %2 results").arg(highest).arg(count);
}

QString AtLeastOnce(Subscriber& subscriber, const QString& topic, int count, int* repeats = nullptr) {
  return AtLeastOnce(subscriber.payloads(topic), count, repeats);
}

// Each result names the meter of the topic it came under. Empty when so, else the first that does not.
QString NamesItsTopic(const QStringList& resultLines) {
  for (const QString& line : resultLines) {
    const QString meterLevel = line.section(' ', 0, 0).section('/', -2, -2);
    for (const QJsonValue& v : QJsonDocument::fromJson(line.section(' ', 1).toUtf8()).array())
      if (MqttPublisher::TopicLevel(v["meter"].toString()) != meterLevel || v["serial"] != v["meter"]) return line;
  }
  return {};
}

// Retained: what a newcomer gets at once on each topic under the filter, once a probe published
// after its subscription has come back (the retained messages come first).
QMap<QString, QString> Retained(const BrokerProcess& broker, const QString& filter) {
  Subscriber late(broker, filter);
  QMap<QString, QString> out;
  if (!late.start()) return out;
  for (const QString& line : late.lines())
    if (!line.section(' ', 0, 0).endsWith("/probe")) out[line.section(' ', 0, 0)] = line.section(' ', 1);
  return out;
}

std::unique_ptr<MqttPublisher> Publisher(const BrokerProcess& broker, const QString& user = {},
                                         const QString& password = {}) {
  QString error;
  auto target = ParseMqttUrl(broker.url("fluxa", user), &error);
  if (!target) qWarning() << error;
  target->caFile = broker.caFile();
  return std::make_unique<MqttPublisher>(*target, "bench 1", "SN/42", password);
}

bool Online(MqttPublisher& p, int timeoutMs = 10000) {
  return Subscriber::pumpUntil([&] { return p.state() == MqttPublisher::State::Online; }, timeoutMs);
}
}  // namespace

class TestPublish : public QObject {
  Q_OBJECT
 private slots:
  void urls_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<MqttTarget>("target");
    QTest::newRow("plain") << "mqtt://broker.lab/fluxa" << true << MqttTarget{"broker.lab", 1883, "fluxa", "", false, ""};
    QTest::newRow("user, port, deep prefix") << "mqtt://anna@10.0.0.5:1884/site/hall2/" << true
                                             << MqttTarget{"10.0.0.5", 1884, "site/hall2", "anna", false, ""};
    QTest::newRow("tls default port") << "mqtts://broker/f" << true << MqttTarget{"broker", 8883, "f", "", true, ""};
    QTest::newRow("no prefix") << "mqtt://broker" << false << MqttTarget{};
    QTest::newRow("another scheme") << "http://broker/f" << false << MqttTarget{};
    QTest::newRow("wildcard") << "mqtt://broker/a/+/b" << false << MqttTarget{};
    QTest::newRow("empty level") << "mqtt://broker/a//b" << false << MqttTarget{};
    QTest::newRow("password in it") << "mqtt://anna:secret@broker/f" << false << MqttTarget{};
    QTest::newRow("no host") << "mqtt:///f" << false << MqttTarget{};
    QTest::newRow("port out of range") << "mqtt://broker:70000/f" << false << MqttTarget{};
    QTest::newRow("not a url") << "broker:1883" << false << MqttTarget{};
  }
  void urls() {
    QFETCH(QString, url);
    QFETCH(bool, ok);
    QFETCH(MqttTarget, target);
    QString error;
    const auto parsed = ParseMqttUrl(url, &error);
    QCOMPARE(parsed.has_value(), ok);
    if (ok) QCOMPARE(*parsed, target);
    else QVERIFY(!error.isEmpty() && !error.contains('\n'));
  }

  // Results in batches, once each and in order; "online" retained while it runs, "offline"
  // after a clean stop.
  void everyResultOnceInOrder() {
    BrokerProcess broker;
    QVERIFY(broker.start());
    Subscriber subscriber(broker, "fluxa/#");
    QVERIFY(subscriber.start());
    auto publisher = Publisher(broker);
    QCOMPARE(publisher->ResultsTopic(), QString("fluxa/bench_1/SN_42/results"));
    QString error;
    QVERIFY2(publisher->Start(&error), qPrintable(error));
    QVERIFY(Online(*publisher));
    constexpr int kCount = 2500;
    for (int i = 1; i <= kCount; ++i) {
      publisher->Publish(Result(i));
      if (i % 137 == 0) QTest::qWait(0);  // a second's worth at a time, the event loop between
    }
    Subscriber::pumpUntil([&] { return AtLeastOnce(subscriber, publisher->ResultsTopic(), kCount).isEmpty(); }, 20000);
    int repeats = 0;
    QCOMPARE(AtLeastOnce(subscriber, publisher->ResultsTopic(), kCount, &repeats), QString());
    QCOMPARE(repeats, 0);  // the connection stood: nothing went twice
    QCOMPARE(subscriber.payloads(publisher->StatusTopic()), QStringList{"online"});
    QCOMPARE(publisher->Stop(), 0);
    QCOMPARE(publisher->Delivered(), kCount);
    QVERIFY(Subscriber::pumpUntil([&] { return subscriber.payloads(publisher->StatusTopic()).size() == 2; }, 5000));
    QCOMPARE(subscriber.payloads(publisher->StatusTopic()).last(), QString("offline"));
    // Retained: a newcomer is told at once.
    Subscriber late(broker, "fluxa/#");
    QVERIFY(late.start());
    QVERIFY(Subscriber::pumpUntil([&] { return late.payloads(publisher->StatusTopic()) == QStringList{"offline"}; }, 5000));
  }

  // The broker stops for five seconds and starts again: what came meanwhile waits, and goes out
  // in order once the publisher is back; nothing is lost, a message whose acknowledgement the
  // stop cut off may come twice. At the end the destructor alone tells "offline".
  void brokerAwayAndBack() {
    BrokerProcess broker;
    QVERIFY(broker.start());
    Subscriber subscriber(broker, "fluxa/#");
    QVERIFY(subscriber.start());
    auto publisher = Publisher(broker);
    QString error;
    QVERIFY(publisher->Start(&error));
    QVERIFY(Online(*publisher));
    int seq = 0;
    auto publishFor = [&](int ms) {
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < ms) {
        publisher->Publish(Result(++seq));
        QTest::qWait(7);  // about the line rate
      }
    };
    publishFor(1000);
    QVERIFY(Subscriber::pumpUntil([&] { return AtLeastOnce(subscriber, publisher->ResultsTopic(), seq).isEmpty(); }, 10000));
    QVERIFY(broker.stop());
    // With the event loop still, the loss is not told here yet: each result goes straight to the
    // library, which keeps it for the reconnect.
    for (int i = 0; i < 5; ++i) {
      QThread::msleep(MqttPublisher::kBatchMs + 10);
      publisher->Publish(Result(++seq));
    }
    QVERIFY(Subscriber::pumpUntil([&] { return publisher->state() != MqttPublisher::State::Online; }, 5000));
    publishFor(5000);
    QVERIFY(publisher->Waiting() > 0);
    QVERIFY(broker.start());
    QVERIFY(Online(*publisher, 40000));
    publishFor(500);
    Subscriber::pumpUntil([&] { return AtLeastOnce(subscriber, publisher->ResultsTopic(), seq).isEmpty(); }, 30000);
    QCOMPARE(AtLeastOnce(subscriber, publisher->ResultsTopic(), seq), QString());
    QCOMPARE(publisher->Dropped(), 0);
    const QString status = publisher->StatusTopic();
    publisher.reset();
    QVERIFY(Subscriber::pumpUntil([&] { return subscriber.payloads(status).endsWith(QString("offline")); }, 10000));
  }

  void credentials_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("online");
    QTest::newRow("right") << "anna" << "secret" << true;
    QTest::newRow("wrong password") << "anna" << "guess" << false;
    QTest::newRow("no user") << "" << "" << false;
  }
  void credentials() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, online);
    BrokerProcess broker({false, "anna", "secret"});
    QVERIFY(broker.start());
    auto publisher = Publisher(broker, user, password);
    QString error;
    QVERIFY(publisher->Start(&error));
    QVERIFY(Subscriber::pumpUntil([&] { return publisher->state() == MqttPublisher::State::Online ||
                                                publisher->state() == MqttPublisher::State::Refused; }, 10000));
    QCOMPARE(publisher->state() == MqttPublisher::State::Online, online);
    if (!online) QVERIFY2(publisher->Reason().contains("authori", Qt::CaseInsensitive), qPrintable(publisher->Reason()));
  }

  // TLS with the test's own CA; a CA file that cannot be read is refused at once, one that does
  // not vouch for the broker never gets online.
  void tls_data() {
    QTest::addColumn<QString>("ca");  // "test", "missing", "other"
    QTest::newRow("the broker's CA") << "test";
    QTest::newRow("no such CA file") << "missing";
    QTest::newRow("another CA") << "other";
  }
  void tls() {
    QFETCH(QString, ca);
    BrokerProcess broker({true, {}, {}});
    QVERIFY(broker.start());
    QString error;
    auto target = ParseMqttUrl(broker.url("fluxa"), &error);
    QVERIFY(target && target->tls);
    QTemporaryDir other;
    if (ca == "test") target->caFile = broker.caFile();
    if (ca == "missing") target->caFile = other.filePath("none.crt");
    if (ca == "other") {
      QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=other",
                                    "-keyout", other.filePath("o.key"), "-out", other.filePath("o.crt")});
      target->caFile = other.filePath("o.crt");
    }
    MqttPublisher publisher(*target, "b", "m");
    const bool started = publisher.Start(&error);
    QCOMPARE(started, ca != "missing");
    if (!started) {
      QVERIFY(error.contains("none.crt"));
      return;
    }
    if (ca == "test") {
      QVERIFY(Online(publisher));
      publisher.Publish(Result(1));
      QCOMPARE(publisher.Stop(), 0);
    } else {
      QVERIFY(!Subscriber::pumpUntil([&] { return publisher.state() == MqttPublisher::State::Online; }, 3000));
    }
  }

  // Every result names station, meter and serial as given (JSON strings, whatever they hold);
  // the topic has them as levels. The newest result is retained under /last.
  void names_data() {
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("meter");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("topic");
    QTest::newRow("port's name, no serial") << "bench 1" << "COM1" << "" << "fluxa/bench_1/COM1";
    QTest::newRow("serial with a slash") << "bench 1" << "SN/42" << "SN/42" << "fluxa/bench_1/SN_42";
    QTest::newRow("quotes, a backslash") << "hall \"2\"" << "KV\\12" << "KV\\12" << "fluxa/hall_\"2\"/KV\\12";
    QTest::newRow("Polish letters") << "Łódź 3" << "Ż-001" << "Ż-001" << "fluxa/Łódź_3/Ż-001";
    QTest::newRow("tab, plus, hash") << "a\tb" << "x+y#" << "x+y#" << "fluxa/a_b/x_y_";
  }
  void names() {
    QFETCH(QString, station);
    QFETCH(QString, meter);
    QFETCH(QString, serial);
    QFETCH(QString, topic);
    BrokerProcess broker;
    QVERIFY(broker.start());
    Subscriber subscriber(broker, "fluxa/#");
    QVERIFY(subscriber.start());
    QString error;
    auto target = ParseMqttUrl(broker.url("fluxa"), &error);
    QVERIFY(target);
    MqttPublisher publisher(*target, station, meter);
    publisher.SetMeter(meter, serial);
    QCOMPARE(publisher.ResultsTopic(), topic + "/results");
    QVERIFY(publisher.Start(&error));
    QVERIFY(Online(publisher));
    for (int i = 1; i <= 3; ++i) publisher.Publish(Result(i));
    QVERIFY(Subscriber::pumpUntil([&] { return AtLeastOnce(subscriber, publisher.ResultsTopic(), 3).isEmpty(); }, 10000));
    QJsonObject newest;
    for (const QString& payload : subscriber.payloads(publisher.ResultsTopic()))
      for (const QJsonValue& v : QJsonDocument::fromJson(payload.toUtf8()).array()) {
        QCOMPARE(v["station"].toString(), station);
        QCOMPARE(v["meter"].toString(), meter);
        QCOMPARE(v["serial"].toString(), serial);
        QCOMPARE(v["value"].toDouble(), v["n"].toInt() * 0.5);  // the result's own fields stay
        newest = v.toObject();
      }
    // A dashboard that comes later gets the newest result whole, at once.
    const auto retained = Retained(broker, "fluxa/#");
    QVERIFY(retained.contains(publisher.LastTopic()));
    QCOMPARE(QJsonDocument::fromJson(retained.value(publisher.LastTopic()).toUtf8()).object(), newest);
    QCOMPARE(newest["seq"].toInt(), 3);
    QCOMPARE(retained.value(publisher.StatusTopic()), QString("online"));
  }

  // The meter's link, retained beside the program's status: told when it changes, told again
  // after every connect, never before it is known. Steps: c/d the meter connected/disconnected,
  // S start and wait for the broker, B the broker stops, R it is back and the publisher with it.
  void meterStatus_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("told");  // on /meter, in order
    QTest::newRow("never told") << "S" << QStringList{};
    QTest::newRow("known before the connect") << "cS" << QStringList{"connected"};
    QTest::newRow("opened, then closed") << "Scd" << QStringList{"connected", "disconnected"};
    QTest::newRow("the same twice, told once") << "Sccdd" << QStringList{"connected", "disconnected"};
    QTest::newRow("the broker back") << "ScBR" << QStringList{"connected"};
    QTest::newRow("closed while the broker is away") << "ScBdR" << QStringList{"connected", "disconnected"};
  }
  void meterStatus() {
    QFETCH(QString, steps);
    QFETCH(QStringList, told);
    BrokerProcess broker;
    QVERIFY(broker.start());
    Subscriber subscriber(broker, "fluxa/#");
    QVERIFY(subscriber.start());
    auto publisher = Publisher(broker);
    QString error;
    for (const QChar step : steps) {
      if (step == 'c' || step == 'd') publisher->SetMeterConnected(step == 'c');
      if (step == 'S') QVERIFY(publisher->Start(&error));
      if (step == 'B') {
        QVERIFY(broker.stop());
        QVERIFY(Subscriber::pumpUntil([&] { return publisher->state() != MqttPublisher::State::Online; }, 10000));
      }
      if (step == 'R') QVERIFY(broker.start());
      if (step == 'S' || step == 'R') QVERIFY(Online(*publisher, 40000));
    }
    // A result published after every step arrives after all they told.
    publisher->Publish(Result(1));
    QVERIFY(Subscriber::pumpUntil([&] { return !subscriber.payloads(publisher->ResultsTopic()).isEmpty(); }, 10000));
    QStringList seen = subscriber.payloads(publisher->MeterTopic());
    // The subscriber, back after the broker, is given the retained value again: repeats that
    // follow each other are no news.
    if (steps.contains('B')) seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    QCOMPARE(seen, told);
    const auto retained = Retained(broker, "fluxa/#");
    QCOMPARE(retained.value(publisher->MeterTopic()), told.value(told.size() - 1));
    QCOMPARE(retained.value(publisher->StatusTopic()), QString("online"));  // the program's, apart
  }

  // The meter renamed while results stream (a serial number typed): every earlier topic ends
  // "offline" with its meter "disconnected", the last one is "online" and "connected"; the
  // results go on under the new topic with seq running on, none lost, none repeated while the
  // broker stays, each naming the meter of its topic.
  void meterMovesOver_data() {
    QTest::addColumn<QStringList>("names");  // the first one at the start, then each in turn
    QTest::addColumn<bool>("brokerAway");    // the renames while the broker is away
    QTest::newRow("serial given") << QStringList{"COM1", "KV-2"} << false;
    QTest::newRow("renamed twice at once") << QStringList{"COM1", "KV-2", "KV-3"} << false;
    QTest::newRow("back to the first name") << QStringList{"KV-1", "KV-2", "KV-1"} << false;
    QTest::newRow("while the broker is away") << QStringList{"COM1", "KV-2"} << true;
    QTest::newRow("twice while away") << QStringList{"COM1", "KV-2", "KV-3"} << true;
  }
  void meterMovesOver() {
    QFETCH(QStringList, names);
    QFETCH(bool, brokerAway);
    BrokerProcess broker;
    QVERIFY(broker.start());
    Subscriber subscriber(broker, "fluxa/#");
    QVERIFY(subscriber.start());
    auto publisher = Publisher(broker);
    publisher->SetMeter(names[0], names[0]);
    publisher->SetMeterConnected(true);
    QString error;
    QVERIFY(publisher->Start(&error));
    QVERIFY(Online(*publisher));
    const QString first = publisher->ResultsTopic();
    int seq = 0;
    auto publish = [&](int count) {
      for (int i = 0; i < count; ++i) {
        publisher->Publish(Result(++seq));
        QTest::qWait(7);  // about the line rate
      }
    };
    publish(100);
    if (brokerAway) {
      QVERIFY(broker.stop());
      QVERIFY(Subscriber::pumpUntil([&] { return publisher->state() != MqttPublisher::State::Online; }, 10000));
    }
    // Results between the renames: each one arrives with whatever message is being made then.
    for (const QString& name : names.mid(1)) {
      publisher->SetMeter(name, name);
      publisher->Publish(Result(++seq));
    }
    publish(50);
    if (brokerAway) QVERIFY(broker.start());
    QVERIFY(Online(*publisher, 40000));
    publish(100);
    QVERIFY(Subscriber::pumpUntil([&] { return AtLeastOnce(Payloads(ResultLines(subscriber)), seq).isEmpty(); }, 30000));
    int repeats = 0;
    QCOMPARE(AtLeastOnce(Payloads(ResultLines(subscriber)), seq, &repeats), QString());
    if (!brokerAway) QCOMPARE(repeats, 0);
    QCOMPARE(NamesItsTopic(ResultLines(subscriber)), QString());
    QCOMPARE(publisher->Dropped(), 0);
    const QString last = publisher->ResultsTopic();
    QCOMPARE(last, "fluxa/bench_1/" + names.last() + "/results");
    QVERIFY(!subscriber.payloads(first).isEmpty() && !subscriber.payloads(last).isEmpty());

    // Only the topic of now says "online"; the rest say "offline", with no meter there.
    const auto retained = Retained(broker, "fluxa/#");
    for (const auto& [topic, payload] : retained.asKeyValueRange()) {
      const bool now = topic.startsWith(last.chopped(int(qstrlen("results"))));
      if (topic.endsWith("/status")) QCOMPARE(payload, QString(now ? "online" : "offline"));
      if (topic.endsWith("/meter")) QCOMPARE(payload, QString(now ? "connected" : "disconnected"));
    }
    QVERIFY(retained.contains(first.chopped(7) + "status"));
    QVERIFY(retained.contains(publisher->MeterTopic()));
    QCOMPARE(QJsonDocument::fromJson(retained.value(publisher->LastTopic()).toUtf8())["seq"].toInt(), seq);
  }

  // After a move the Last Will speaks for the new topic: a connection cut without a word (the
  // broker hands the client's id to another connection) says "offline" there, not under the
  // old name, and the publisher comes back "online".
  void lastWillFollowsTheMeter() {
    BrokerProcess broker;
    QVERIFY(broker.start());
    Subscriber subscriber(broker, "fluxa/#");
    QVERIFY(subscriber.start());
    auto publisher = Publisher(broker);
    QString error;
    QVERIFY(publisher->Start(&error));
    QVERIFY(Online(*publisher));
    const QString before = publisher->StatusTopic();
    publisher->SetMeter("KV-2", "KV-2");
    const QString after = publisher->StatusTopic();
    QVERIFY(Subscriber::pumpUntil([&] { return subscriber.payloads(after) == QStringList{"online"}; }, 10000));
    QCOMPARE(publisher->state(), MqttPublisher::State::Online);
    // Its exit code is of no interest: the publisher, back after its back-off, may take the id
    // from it in turn.
    QProcess::execute("mosquitto_pub", {"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-i",
                                        publisher->ClientId(), "-t", "fluxa/probe", "-m", "x"});
    QVERIFY(Subscriber::pumpUntil([&] { return subscriber.payloads(after) == QStringList({"online", "offline", "online"}); }, 20000));
    QCOMPARE(subscriber.payloads(before), QStringList({"online", "offline"}));
  }

  // The window's serial number being typed names the meter once the typing pauses or ends,
  // never a half-typed one: no topic ever for "K" or "KV".
  void typedSerial_data() {
    QTest::addColumn<bool>("enter");
    QTest::newRow("typing pauses") << false;
    QTest::newRow("Enter") << true;
  }
  void typedSerial() {
    QFETCH(bool, enter);
    QTemporaryDir dir;
    qputenv("FLUXA_SETTINGS", dir.filePath("settings.ini").toUtf8());
    QVERIFY(WriteBenchId("bench 1"));
    BrokerProcess broker;
    QVERIFY(broker.start());
    Subscriber subscriber(broker, "fluxa/#");
    QVERIFY(subscriber.start());
    PublishSettings settings;
    settings.enabled = true;
    QString error;
    settings.target = *ParseMqttUrl(broker.url("fluxa"), &error);
    LivePublishing publishing;
    publishing.SetMeter("", "COM1");
    QVERIFY(publishing.Apply(settings, {}, &error));
    QVERIFY(Subscriber::pumpUntil([&] { return publishing.Publisher()->state() == MqttPublisher::State::Online; }, 10000));
    for (const QString typed : {"K", "KV", "KV-", "KV-1"}) publishing.SetMeter(typed, "COM1", true);
    QCOMPARE(publishing.Publisher()->ResultsTopic(), QString("fluxa/bench_1/COM1/results"));
    if (enter) {
      publishing.SetMeter("KV-1", "COM1");
      QCOMPARE(publishing.Publisher()->ResultsTopic(), QString("fluxa/bench_1/KV-1/results"));
    }
    QVERIFY(Subscriber::pumpUntil([&] { return subscriber.payloads("fluxa/bench_1/KV-1/status") == QStringList{"online"}; }, 10000));
    for (const QString& line : subscriber.lines())
      QVERIFY2(QRegularExpression("^fluxa/(bench_1/COM1/|bench_1/KV-1/|probe )").match(line).hasMatch(), qPrintable(line));
    QCOMPARE(subscriber.payloads("fluxa/bench_1/COM1/status"), QStringList({"online", "offline"}));
  }

  // Nobody to publish to: results wait up to the bound; past it the oldest go and are counted.
  void waitingIsBounded() {
    MqttTarget target{"127.0.0.1", BrokerProcess::FreePort(), "fluxa", "", false, ""};
    MqttPublisher publisher(target, "b", "m");
    QString error;
    QVERIFY(publisher.Start(&error));
    const qsizetype extra = 25;
    for (qsizetype i = 0; i < MqttPublisher::kMaxWaiting + extra; ++i) publisher.Publish(Result(int(i)));
    QCOMPARE(publisher.Waiting(), MqttPublisher::kMaxWaiting);
    QCOMPARE(publisher.Dropped(), extra);
    QCOMPARE(publisher.Stop(100), MqttPublisher::kMaxWaiting);
  }
};

QTEST_GUILESS_MAIN(TestPublish)
#include "test_publish.moc"
