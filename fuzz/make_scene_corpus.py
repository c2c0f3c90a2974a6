#!/usr/bin/env python3
"""Writes the scene fuzz target's seed corpus: small scene files with their corner files, in the
target's input form (2-byte length of the corner file, the corner file, the scene file)."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "scene")


def u16(*values):
    return b"".join(struct.pack("<H", v) for v in values)


def f32(*values):
    return b"".join(struct.pack("<f", v) for v in values)


def name(text):
    return text.encode().ljust(12, b"\0")[:12]


def track(keys):
    return u16(len(keys)) + b"".join(f32(*key) for key in keys)


def node(polygons, front=None, back=None):
    """A partition tree node: polygons of (tree vertex numbers, face), then its children."""
    out = b""
    for vertices, face in polygons:
        out += u16(*vertices, 0) + f32(0, 0, 1, 0) + u16(face)
    out += u16(0, 1 if front else 0, 1 if back else 0)
    return out + (front or b"") + (back or b"")


def scene_object(ident, parent, positions, rotations, vertices, faces, tree):
    out = name("obj%d" % ident) + f32(*([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]))
    out += u16(ident, parent) + track(positions) + track(rotations)
    out += u16(len(vertices)) + b"".join(f32(*v, 0, 0) for v in vertices)
    out += u16(len(faces)) + b"".join(u16(t, a, b, c) + f32(*plane) for t, (a, b, c), plane in faces)
    out += u16(len(vertices)) + b"".join(f32(*v, 0, 0) for v in vertices)
    return out + tree


def scene(textures, targets, eyes, objects):
    out = b"BSP\n" + u16(0, 0) + u16(len(textures)) + b"".join(name(t) for t in textures)
    out += u16(1) + name("camera") + u16(len(targets), len(eyes))
    out += b"".join(f32(*k) for k in targets) + b"".join(f32(*k) for k in eyes)
    return out + u16(len(objects)) + b"".join(objects)


def seed(corners, scene_bytes):
    return u16(len(corners)) + corners + scene_bytes


def box(x0, y0, z0, x1, y1, z1, inwards):
    """Vertices and faces of a box, two triangles a side; planes face out (or in)."""
    v = [(x, y, z) for x in (x0, x1) for y in (y0, y1) for z in (z0, z1)]
    sides = [((0, 1, 3, 2), (-1, 0, 0), x0), ((4, 6, 7, 5), (1, 0, 0), -x1), ((0, 4, 5, 1), (0, -1, 0), y0),
             ((2, 3, 7, 6), (0, 1, 0), -y1), ((0, 2, 6, 4), (0, 0, -1), z0), ((1, 5, 7, 3), (0, 0, 1), -z1)]
    faces = []
    for (a, b, c, d), n, dist in sides:
        s = -1 if inwards else 1
        plane = (s * n[0], s * n[1], s * n[2], s * dist)
        faces += [(0, (a, b, c), plane), (0, (a, c, d), plane)]
    return v, faces


def corner_entries(vertices, faces, count):
    out = b""
    for _, (a, b, c), _ in faces[:count]:
        for i, k in enumerate((a, b, c)):
            out += f32(*vertices[k], 1 + 6 * (i & 1), 1 + 5 * (i >> 1))
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    room_v, room_f = box(-4, 0, -4, 4, 3, 4, True)
    lamp_v, lamp_f = box(-0.3, -0.3, -0.3, 0.3, 0.3, 0.3, False)
    lamp_f = [(1, f, p) for _, f, p in lamp_f]
    turns = [(0, 0.3, 0, 1, 0), (20, 1.0, 0, 1, 0), (40, 2.5, 1, 0, 0), (60, 7.0, 0, 0, 1)]
    seeds = {
        "room": seed(corner_entries(room_v, room_f, 4),
                     scene(["WALL", "LIGHT"], [(0, 0, 1.5, 3), (50, 2, 1, 0)], [(0, 0, 1.5, -3), (25, 1, 2, -2), (50, -1, 1, -3)],
                           [scene_object(1, 0xFFFF, [(0, 0, 0, 0)], [(0, 0, 0, 0, 1)], room_v, room_f, node([]))])),
        "hierarchy": seed(corner_entries(room_v, room_f, 4) + corner_entries(lamp_v, lamp_f, 1),
                          scene(["WALL", "LIGHT"], [(0, 0, 1, 2)], [(0, 0, 1.2, -3)],
                                [scene_object(1, 0xFFFF, [(0, 0, 0, 0)], [(0, 0, 0, 1, 0)], room_v, room_f,
                                              node([((1, 2, 3), 0)], node([((4, 5, 6), 1)]), node([]))),
                                 scene_object(2, 1, [(0, 0, 2, 1), (30, 1, 2, 1), (60, 0, 2, 1)], turns, lamp_v, lamp_f,
                                              node([])),
                                 scene_object(3, 9, [(0, 1, 1, 1)], [(0, 0.5, 0, 0, 1)], lamp_v, lamp_f, node([])),
                                 scene_object(4, 0xFFFF, [(0, -2, 1, 0)], [(0, 0, 0, 0, 1)], lamp_v, lamp_f, node([]))])),
        "straight_up": seed(b"", scene(["WALL", "LIGHT"], [(0, 0, 5, 0)], [(0, 0, 0, 0)],
                                       [scene_object(1, 0xFFFF, [(0, 0, 0, 0)], [(0, 0, 0, 0, 1)], lamp_v, lamp_f,
                                                     node([]))])),
    }
    for file_name, data in seeds.items():
        with open(os.path.join(OUT, file_name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
