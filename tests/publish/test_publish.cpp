// The MQTT publisher against a real mosquitto broker that the test starts on a free localhost
// port: every result once and in order, the retained status, a broker that goes away and comes
// back (at least once), wrong credentials, TLS with a CA made for the test, the bound on waiting.
#include <QtTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "publish/MqttPublisher.h"
#include "publish/MqttUrl.h"
#include "tests/common/BrokerProcess.h"

Q_DECLARE_METATYPE(MqttTarget)

namespace {
QByteArray Result(int n) { return QStringLiteral("{\"n\":%1,\"value\":%2}").arg(n).arg(n * 0.5).toUtf8(); }

// What QoS 1 promises, on the messages in order of arrival: each goes on from the highest seq so
// far, result by result, or repeats an earlier message whole; without the repeats, seq runs 1 to
// count, each the test's own number n, all from one publisher. Empty when kept, else what broke.
QString AtLeastOnce(Subscriber& subscriber, const QString& topic, int count, int* repeats = nullptr) {
  QStringList earlier;
  QString publisher;
  qint64 highest = 0;
  for (const QString& payload : subscriber.payloads(topic)) {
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
