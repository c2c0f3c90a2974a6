// Mesh loading. Sections: reading the file's fields; face normals and key-frame deltas; the loader
// and the vertex normals; the pose.
#include "render3d/mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/archive.h"

namespace {

// ---- Reading ----------------------------------------------------------------------------------
// Every field is little-endian. Records are read in chunks of about 64 KB and kept as they come,
// so a count that promises more than the file holds fails at the end of the file without having
// asked for the memory it promised.

constexpr size_t kHeaderBytes = 6;        // F, V, N: three u16
constexpr size_t kPositionBytes = 12;     // x, y, z: three f32
constexpr size_t kFaceBytes = 6;          // i0, i1, i2: three u16
constexpr size_t kTexCoordBytes = 8;      // u, v: two f32
constexpr size_t kChunkBytes = 65536;
constexpr float kTexelsPerUnit = 255;     // texture coordinates 0-1 become texels 0-255

uint16_t Little16(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

float LittleFloat(const uint8_t* bytes) {
  return std::bit_cast<float>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                              uint32_t(bytes[3]) << 24);
}

// Reads count records of recordBytes each and appends decode(record) for every one; false when the
// file ends first.
template <class T, class Decode>
bool ReadRecords(std::FILE* file, size_t count, size_t recordBytes, std::vector<T>& out, Decode decode) {
  std::vector<uint8_t> chunk;
  const size_t perChunk = std::max<size_t>(1, kChunkBytes / recordBytes);
  for (size_t done = 0; done < count;) {
    size_t n = std::min(perChunk, count - done);
    chunk.resize(n * recordBytes);
    if (std::fread(chunk.data(), recordBytes, n, file) != n) return false;
    for (size_t i = 0; i < n; i++) out.push_back(decode(chunk.data() + i * recordBytes));
    done += n;
  }
  return true;
}

MeshVector DecodePosition(const uint8_t* b) { return {LittleFloat(b), LittleFloat(b + 4), LittleFloat(b + 8)}; }

MeshFace DecodeFace(const uint8_t* b) { return {Little16(b), Little16(b + 2), Little16(b + 4)}; }

FillTexCoord DecodeTexCoord(const uint8_t* b) {
  return {LittleFloat(b) * kTexelsPerUnit, LittleFloat(b + 4) * kTexelsPerUnit};
}

bool CornersExist(const std::vector<MeshFace>& faces, int32_t vertexCount) {
  return std::all_of(faces.begin(), faces.end(), [&](const MeshFace& f) {
    return f[0] < vertexCount && f[1] < vertexCount && f[2] < vertexCount;
  });
}

// ---- Face normals and deltas ------------------------------------------------------------------

MeshVector Minus(const MeshVector& a, const MeshVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// (p1 - p0) x (p2 - p0), not normalised: larger faces weigh more in the vertex normals.
MeshVector FaceNormal(const MeshVector* frame, const MeshFace& face) {
  MeshVector e1 = Minus(frame[face[1]], frame[face[0]]), e2 = Minus(frame[face[2]], frame[face[0]]);
  return {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
}

// Every frame's deltas to the next frame, the last one's back to frame 0.
void Deltas(const std::vector<MeshVector>& keys, int32_t frames, size_t vertices, std::vector<MeshVector>& deltas) {
  deltas.resize(keys.size());
  for (int32_t f = 0; f < frames; f++) {
    size_t from = size_t(f) * vertices, to = size_t((f + 1) % frames) * vertices;
    for (size_t v = 0; v < vertices; v++) deltas[from + v] = Minus(keys[to + v], keys[from + v]);
  }
}

void DeriveNormals(Mesh& mesh) {
  size_t vertices = size_t(mesh.vertexCount);
  mesh.normals.assign(mesh.positions.size(), MeshVector{});
  std::span<const MeshVector> positions(mesh.positions);
  std::span<MeshVector> normals(mesh.normals);
  for (size_t f = 0; f < size_t(mesh.frameCount); f++)
    mesh_VertexNormals(positions.subspan(f * vertices, vertices), mesh.faces, normals.subspan(f * vertices, vertices));
  if (mesh.frameCount > 1) {
    Deltas(mesh.positions, mesh.frameCount, vertices, mesh.positionDeltas);
    Deltas(mesh.normals, mesh.frameCount, vertices, mesh.normalDeltas);
  }
}

}  // namespace

std::unique_ptr<Mesh> mesh_Read(std::FILE* file) {
  if (!file) return nullptr;
  uint8_t header[kHeaderBytes];
  if (std::fread(header, 1, kHeaderBytes, file) != kHeaderBytes) return nullptr;
  auto mesh = std::make_unique<Mesh>();
  mesh->frameCount = Little16(header);
  mesh->vertexCount = Little16(header + 2);
  mesh->faceCount = Little16(header + 4);
  size_t vertices = size_t(mesh->vertexCount), faces = size_t(mesh->faceCount);
  if (!ReadRecords(file, size_t(mesh->frameCount) * vertices, kPositionBytes, mesh->positions, DecodePosition) ||
      !ReadRecords(file, faces, kFaceBytes, mesh->faces, DecodeFace) || !CornersExist(mesh->faces, mesh->vertexCount) ||
      !ReadRecords(file, vertices, kTexCoordBytes, mesh->texCoords, DecodeTexCoord))
    return nullptr;
  DeriveNormals(*mesh);
  mesh->order.resize(faces);
  mesh->current.resize(vertices);
  mesh->currentNormals.resize(vertices);
  return mesh;
}

std::unique_ptr<Mesh> mesh_Load(std::string_view name) {
  dat_File file = dat_Open(name);
  return file ? mesh_Read(file.get()) : nullptr;
}

void mesh_VertexNormals(std::span<const MeshVector> frame, std::span<const MeshFace> faces,
                        std::span<MeshVector> normals) {
  std::vector<MeshVector> sums(frame.size());
  std::vector<int32_t> counts(frame.size(), 0);
  for (const MeshFace& face : faces) {
    MeshVector n = FaceNormal(frame.data(), face);
    for (int k = 0; k < 3; k++) {
      if ((k > 0 && face[k] == face[0]) || (k == 2 && face[2] == face[1])) continue;
      MeshVector& sum = sums[size_t(face[k])];
      sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z};
      counts[size_t(face[k])]++;
    }
  }
  for (size_t v = 0; v < sums.size(); v++) {
    if (counts[v] == 0) continue;
    float l = float(counts[v]);
    MeshVector m{sums[v].x / l, sums[v].y / l, sums[v].z / l};
    float length = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
    if (length == 0) length = 1;
    normals[v] = {m.x / length * 128, m.y / length * 128, m.z / length * 128};
  }
}

// ---- The pose ---------------------------------------------------------------------------------

void mesh_SetFrame(Mesh& mesh, float frame) {
  size_t vertices = size_t(mesh.vertexCount);
  if (mesh.frameCount <= 1) {
    if (mesh.frameCount == 1) {
      std::copy_n(mesh.positions.begin(), vertices, mesh.current.begin());
      std::copy_n(mesh.normals.begin(), vertices, mesh.currentNormals.begin());
    }
    return;
  }
  if (!std::isfinite(frame)) frame = 0;
  // The whole part rounded down, so that the fraction t is never negative: below 0 the pose runs
  // on from the last key frame towards frame 0. The fraction of a float is exact.
  double whole = std::floor(double(frame));
  float t = float(double(frame) - whole);
  auto base = int32_t(std::fmod(whole, double(mesh.frameCount)));
  if (base < 0) base += mesh.frameCount;
  size_t first = size_t(base) * vertices;
  for (size_t v = 0; v < vertices; v++) {
    const MeshVector &p = mesh.positions[first + v], &dp = mesh.positionDeltas[first + v];
    const MeshVector &n = mesh.normals[first + v], &dn = mesh.normalDeltas[first + v];
    mesh.currentNormals[v] = {n.x + t * dn.x, n.y + t * dn.y, n.z + t * dn.z};
    mesh.current[v] = {p.x + t * dp.x, p.y + t * dp.y, p.z + t * dp.z};
  }
}
