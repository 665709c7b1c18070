#pragma once

#include <functional>
#include <string>

#include <QObject>

namespace ferrox {

/// Runs work off the UI thread: the work runs on a thread of its own, then done runs on the
/// context's (UI) thread with the error text of what the work threw, empty when it succeeded.
/// When the context is gone by then, done is skipped. The work must not touch widgets.
void RunInBackground(QObject* context, std::function<void()> work,
                     std::function<void(const std::string& error)> done);

/// Waits until every work started by RunInBackground has ended (the window calls it before it
/// frees what the work uses).
void WaitForBackgroundWork();

/// How many works are running now.
int RunningBackgroundWork();

/// Runs work on a thread of its own and returns when it has ended, rethrowing what it threw.
/// Meanwhile the UI thread goes on painting and serving queued calls (user input waits, under a
/// busy cursor): for reads a form needs before it can go on, such as a preview, so the window
/// does not freeze on a slow server. The work must not touch widgets.
void RunWhileResponsive(const std::function<void()>& work);

/// Runs call on the UI thread and waits for it: for a question a worker must put to the user
/// (an SSH server key). Called on the UI thread itself, it simply runs call.
void CallOnUiThread(const std::function<void()>& call);

}  // namespace ferrox
