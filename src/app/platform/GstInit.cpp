/*
 * Wraps GStreamer's start-up, pipeline parsing and error messages so that callers get Qt strings
 * and need not free any GError.
 */
#include "platform/GstInit.h"

#include <mutex>

namespace quillmar {

void ensureGstreamer()
{
    static std::once_flag once;
    // Threads arriving during the first call wait until it has finished.
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

GstElement *parsePipeline(const QByteArray &description, QString &error)
{
    ensureGstreamer();
    GError *parseError = nullptr;
    GstElement *element = gst_parse_launch(description.constData(), &parseError);
    // The parser can return a partly built element together with an error; that counts as failure,
    // and the element is released below.
    if (!parseError)
        return element;
    error = QString::fromUtf8(parseError->message);
    g_error_free(parseError);
    if (element)
        gst_object_unref(element);
    return nullptr;
}

QString errorTextOf(GstMessage *message, const QString &fallback)
{
    GError *gerror = nullptr;
    gst_message_parse_error(message, &gerror, nullptr);
    if (!gerror)
        return fallback;
    const QString text = QString::fromUtf8(gerror->message);
    g_error_free(gerror);
    return text;
}

} // namespace quillmar
