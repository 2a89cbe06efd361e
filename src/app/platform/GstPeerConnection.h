#pragma once
// The peer connection over GStreamer's webrtcbin and libnice.

#include "platform/PeerConnection.h"

namespace quillmar {

class GstPeerConnectionFactory : public PeerConnectionFactory {
public:
    std::unique_ptr<PeerConnection> create(const QJsonObject &configuration) override;
};

} // namespace quillmar
