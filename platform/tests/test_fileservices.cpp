#include <QTest>
class Placeholder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingYet() { }
};
QTEST_MAIN(Placeholder)
#include "test_fileservices.moc"
