#pragma once
// The contact dialog: the program's name, its maker and how to reach them. Made for
// each showing and destroyed after it.

#include <QDialog>

class QLabel;
class QPushButton;

namespace zv
{

class ContactDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ContactDialog(QWidget *owner);

    // The program's icon, drawn here so that the program needs no picture files.
    static QPixmap programPixmap(int size);

    // The contact lines as shown, top to bottom.
    QStringList contactLines() const;

private:
    QLabel *m_iconLabel;
    QLabel *m_productLabel;
    QLabel *m_makerLabel;
    QList<QLabel *> m_contactLabels;
    QPushButton *m_okButton;
};

} // namespace zv
