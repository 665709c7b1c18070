/*
 * Runs work on worker threads and keeps one count of the works still running, guarded by a mutex;
 * WaitForBackgroundWork blocks until that count reaches zero. RunInBackground returns at once and
 * reports back through a queued call. RunWhileResponsive blocks its caller in a local event loop.
 * CallOnUiThread goes the other way, from a worker to the UI thread.
 */
#include "ui/background_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace ferrox {

namespace {

std::mutex runningMutex;
std::condition_variable runningChanged;
int runningCount = 0;

void ChangeRunning(int delta) {
  std::lock_guard lock(runningMutex);
  runningCount += delta;
  // notify_all on every change wakes each waiter, which then checks again for zero.
  runningChanged.notify_all();
}

}  // namespace

void RunInBackground(QObject* context, std::function<void()> work,
                     std::function<void(const std::string& error)> done) {
  // The error text is shared by the worker and the finished handler: the worker writes it before
  // finished is emitted, and the handler reads it afterwards.
  auto error = std::make_shared<std::string>();
  ChangeRunning(+1);
  QThread* thread = QThread::create([work = std::move(work), error] {
    try {
      work();
    } catch (const std::exception& failure) {
      *error = failure.what();
      if (error->empty()) *error = "Unknown error.";
    } catch (...) {
      *error = "Unknown error.";
    }
    // The count drops inside the worker, before done has run, so a waiter may go on while done is
    // still queued.
    ChangeRunning(-1);
  });
  QPointer<QObject> guard(context);
  // finished is emitted on the worker; the queued call runs done on the context's thread.
  QObject::connect(
      thread, &QThread::finished, context,
      [guard, done = std::move(done), error] {
        if (guard) done(*error);
      },
      Qt::QueuedConnection);
  // The QThread object frees itself through deleteLater once it has finished.
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

void WaitForBackgroundWork() {
  std::unique_lock lock(runningMutex);
  runningChanged.wait(lock, [] { return runningCount == 0; });
}

int RunningBackgroundWork() {
  std::lock_guard lock(runningMutex);
  return runningCount;
}

void RunWhileResponsive(const std::function<void()>& work) {
  QCoreApplication* application = QCoreApplication::instance();
  // Without an application, or when called off the application's thread, there is no event loop to
  // keep serving, so the work simply runs here.
  if (!application || QThread::currentThread() != application->thread()) {
    work();
    return;
  }
  std::exception_ptr failure;
  QEventLoop loop;
  QThread* thread = QThread::create([&work, &failure] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  // The quit is queued to the loop's thread; if the worker ends before exec starts, the quit waits
  // in the queue and still ends the loop.
  QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  ChangeRunning(+1);
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  thread->start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // wait makes sure the thread has fully ended before it is deleted and the captured references go
  // out of scope.
  thread->wait();
  delete thread;
  QGuiApplication::restoreOverrideCursor();
  ChangeRunning(-1);
  if (failure) std::rethrow_exception(failure);
}

void CallOnUiThread(const std::function<void()>& call) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application || QThread::currentThread() == application->thread()) {
    call();
    return;
  }
  // BlockingQueuedConnection runs call on the application object's thread and holds this worker
  // until call returns.
  QMetaObject::invokeMethod(application, call, Qt::BlockingQueuedConnection);
}

}  // namespace ferrox
