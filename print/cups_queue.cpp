/*
 * Asks the CUPS scheduler about one print queue: its condition, the newest job with a given title,
 * and how a given job stands. The questions share one connection, opened by the first of them and
 * kept until the queue object goes. State and job questions are built as IPP requests, sent
 * through the connection, and read from the response with helpers that tolerate missing
 * attributes. The job list comes from the CUPS library's own call on that connection.
 */
#include "print/cups_queue.h"

#include <cups/cups.h>

#include <QByteArray>
#include <functional>

namespace print {

namespace {

// A scheduler that takes longer than this to answer one short question is
// treated as one that cannot be asked.
constexpr int kTimeoutMs = 3000;

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Response = std::unique_ptr<ipp_t, IppDeleter>;

// CUPS hands out null for a string that is absent; here it becomes an empty one.
QString text(const char* value) { return value ? QString::fromUtf8(value) : QString(); }

// The attribute's values, joined; the keyword "none" says there is nothing.
QString values(ipp_t* response, const char* name) {
    // IPP_TAG_ZERO matches an attribute of any type, so keywords and text are both found. One that
    // is missing leaves the list empty, and the result is an empty string.
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    QStringList out;
    for (int i = 0; attribute && i < ippGetCount(attribute); ++i) {
        const QString value = text(ippGetString(attribute, i, nullptr));
        if (!value.isEmpty() && value != QLatin1String("none")) out << value;
    }
    return out.join(QLatin1String(", "));
}

// `otherwise` stands in only when the attribute is missing; of several values the first is taken.
int integer(ipp_t* response, const char* name, int otherwise) {
    ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
    return attribute ? ippGetInteger(attribute, 0) : otherwise;
}

CupsQueue::Job::Stage stageOf(int state) {
    switch (state) {
        case IPP_JSTATE_PENDING:
            return CupsQueue::Job::Pending;
        case IPP_JSTATE_HELD:
            return CupsQueue::Job::Held;
        case IPP_JSTATE_PROCESSING:
            return CupsQueue::Job::Processing;
        case IPP_JSTATE_STOPPED:
            return CupsQueue::Job::Stopped;
        case IPP_JSTATE_CANCELED:
            return CupsQueue::Job::Cancelled;
        case IPP_JSTATE_ABORTED:
            return CupsQueue::Job::Aborted;
        case IPP_JSTATE_COMPLETED:
            return CupsQueue::Job::Completed;
        // Also reached by the 0 that job() passes when the response holds no job-state.
        default:
            return CupsQueue::Job::Unknown;
    }
}

}  // namespace

// One connection to the scheduler, opened when first needed and closed with
// the queue.
class CupsQueue::Connection {
public:
    ~Connection() {
        if (m_http) httpClose(m_http);
    }

    // The connection stays owned by this object and callers must not close it. A failed attempt is
    // not remembered: it returns null, and the next question tries to connect again.
    http_t* http() {
        if (!m_http) {
            // This limit covers connecting only and is in milliseconds. The one set below covers
            // waiting for an answer and is in seconds, so 3000 becomes 3.0.
            m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                  kTimeoutMs, nullptr);
            // Give up a request that is not answered in time, instead of
            // waiting on.
            if (m_http)
                httpSetTimeout(
                    m_http, kTimeoutMs / 1000.0, [](http_t*, void*) { return 0; }, nullptr);
        }
        return m_http;
    }

    // Sends the request (which it takes over); none when the scheduler
    // cannot be reached or refuses the question.
    Response ask(ipp_t* request) {
        http_t* connection = http();
        if (!connection) {
            // cupsDoRequest frees the request it is given; on this path it is never called, so the
            // request must be freed here.
            ippDelete(request);
            return {};
        }
        Response response(cupsDoRequest(connection, request, "/"));
        // Status codes up to this one are the successful kinds, some of them with remarks such as
        // ignored attributes. Anything above is an error, and its response is dropped so that
        // callers have only null to test.
        if (response && ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
            response.reset();
        return response;
    }

private:
    http_t* m_http = nullptr;
};

// A CUPS destination may be written as queue/instance, while the scheduler knows only the queue:
// "office/draft" is kept as "office".
CupsQueue::CupsQueue(const QString& name)
    : m_name(name.section(QLatin1Char('/'), 0, 0)), m_connection(std::make_unique<Connection>()) {}

CupsQueue::~CupsQueue() = default;

namespace {

// Starts a request about the queue, owned by the caller until it is passed to ask(). The URI is
// assembled with encoding, so a space or other special character in the queue's name does not
// break it.
ipp_t* request(ipp_op_t operation, const QString& queue) {
    ipp_t* request = ippNewRequest(operation);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

// Limits the response to the attributes named, which keeps the answer short.
void askFor(ipp_t* request, std::initializer_list<const char*> attributes) {
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(attributes.size()), nullptr, attributes.begin());
}

}  // namespace

CupsQueue::State CupsQueue::state() const {
    ipp_t* question = request(IPP_OP_GET_PRINTER_ATTRIBUTES, m_name);
    askFor(question, {"printer-is-accepting-jobs", "printer-state", "printer-state-message",
                      "printer-state-reasons"});
    const Response response = m_connection->ask(question);
    State state;
    // Without an answer the State goes back as constructed; `found` is set only once the scheduler
    // has replied with success.
    if (!response) return state;
    state.found = true;
    ipp_attribute_t* accepting =
        ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    state.accepting = accepting && ippGetBoolean(accepting, 0);
    // A missing printer-state reads as 0, which does not count as stopped.
    state.stopped = integer(response.get(), "printer-state", 0) == IPP_PSTATE_STOPPED;
    state.message = values(response.get(), "printer-state-message");
    // The message is free text and often empty; the reason keywords then serve instead.
    if (state.message.isEmpty()) state.message = values(response.get(), "printer-state-reasons");
    return state;
}

// Returns no value when the scheduler cannot be asked, and 0 when it answered but no job fits, so
// callers must tell the two apart. With matching jobs 12 and 15 the result is 15.
std::optional<int> CupsQueue::newestJob(const QString& title, std::time_t since) const {
    http_t* connection = m_connection->http();
    if (!connection) return std::nullopt;
    cups_job_t* jobs = nullptr;
    // The 1 limits the list to the current user's jobs. Completed jobs are included, so one that
    // has already finished printing is still found.
    const int count =
        cupsGetJobs2(connection, &jobs, m_name.toUtf8().constData(), 1, CUPS_WHICHJOBS_ALL);
    if (count < 0) return std::nullopt;
    // cupsFreeJobs needs the count as well as the pointer, so the deleter carries it.
    const std::unique_ptr<cups_job_t, std::function<void(cups_job_t*)>> owned(
        jobs, [count](cups_job_t* list) { cupsFreeJobs(count, list); });
    const QByteArray wanted = title.toLocal8Bit();
    int newest = 0;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].creation_time >= since && jobs[i].title && wanted == jobs[i].title)
            newest = qMax(newest, jobs[i].id);
    }
    return newest;
}

CupsQueue::Job CupsQueue::job(int id) const {
    ipp_t* question = request(IPP_OP_GET_JOB_ATTRIBUTES, m_name);
    ippAddInteger(question, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    askFor(question, {"job-state", "job-state-reasons", "job-printer-state-message"});
    const Response response = m_connection->ask(question);
    Job job;
    job.id = id;
    // Only the id is filled in when there was no answer.
    if (!response) return job;
    job.stage = stageOf(integer(response.get(), "job-state", 0));
    job.message = values(response.get(), "job-printer-state-message");
    if (job.message.isEmpty()) job.message = values(response.get(), "job-state-reasons");
    return job;
}

}  // namespace print
