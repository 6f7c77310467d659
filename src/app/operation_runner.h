#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "tables/report.h"

class QWidget;

namespace sornela::app {

enum class BoxKind { Error, Information, Warning };

//! Shows message boxes; the window's presenter shows modal dialogs, tests record them.
class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;
    virtual void present(BoxKind kind, const QString& title, const QString& text) = 0;
};

class DialogPresenter : public MessagePresenter {
  public:
    explicit DialogPresenter(QWidget* parent) : parent_(parent) {}
    void present(BoxKind kind, const QString& title, const QString& text) override;

  private:
    QWidget* parent_;
};

//! Runs one operation at a time off the GUI thread. Its message boxes are shown on the GUI
//! thread, one after another; the operation waits for each to be closed.
class OperationRunner : public QObject {
    Q_OBJECT
  public:
    explicit OperationRunner(MessagePresenter& presenter, QObject* parent = nullptr);
    bool running() const { return running_; }
    //! False (and nothing started) while another operation runs.
    bool run(std::function<void(Reporter&)> operation);

  signals:
    void started();
    void progressed(qint64 done, qint64 total);
    void finished();

  private:
    MessagePresenter& presenter_;
    bool running_ = false;
};

}  // namespace sornela::app
