#pragma once
// The desktop clipboard as plain text.

#include <QString>

namespace zv
{

class ClipboardService
{
public:
    virtual ~ClipboardService() = default;
    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;
};

// QGuiApplication::clipboard(); works on the offscreen platform too.
class QtClipboardService : public ClipboardService
{
public:
    void setText(const QString &text) override;
    QString text() const override;
};

} // namespace zv
