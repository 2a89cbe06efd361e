#include "platform/GstPeerConnection.h"

namespace quillmar {

std::unique_ptr<PeerConnection> GstPeerConnectionFactory::create(const QJsonObject &)
{
    throw PeerError("the WebRTC stack is not available");
}

} // namespace quillmar
