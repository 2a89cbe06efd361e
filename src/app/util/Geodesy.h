#pragma once
// Distances between points on the Earth, measured on the WGS-84 ellipsoid (the inverse problem
// solved by Vincenty's iteration). The iteration is bounded: points for which it does not
// settle (nearly antipodal ones) count as infinitely far, which every caller reads as "not near".

namespace quillmar::geo {

struct LatLng {
    double latitude = 0;  // degrees
    double longitude = 0; // degrees
    bool operator==(const LatLng &) const = default;
};

// Metres between the two points; +infinity when the iteration does not settle.
double distanceMetres(LatLng a, LatLng b);

} // namespace quillmar::geo
