#!/usr/bin/env python3
"""Writes the trained surface network as ONNX for OpenCV's dnn module.

  export.py STATE.pt OUT.onnx

The output is the embedding before its length is normalised; the engine normalises it.
"""
import copy
import sys
import warnings

import onnx
import torch

from photos import SIDE
from train import SurfaceNet


class Unnormalised(torch.nn.Module):
    def __init__(self, net):
        super().__init__()
        self.net = net

    def forward(self, x):
        return self.net.raw(x)


def main(state, out):
    net = SurfaceNet()
    net.load_state_dict(torch.load(state))
    model = Unnormalised(net).eval()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        torch.onnx.export(model, torch.zeros(1, 3, SIDE, SIDE), out, input_names=["image"],
                          output_names=["surface"], opset_version=11, do_constant_folding=True)
    # OpenCV 4.6 cannot read Identity nodes over shared initialisers: each gets its own copy.
    m = onnx.load(out)
    initialisers = {i.name: i for i in m.graph.initializer}
    kept = []
    for node in m.graph.node:
        if node.op_type == "Identity" and node.input[0] in initialisers:
            copied = copy.deepcopy(initialisers[node.input[0]])
            copied.name = node.output[0]
            m.graph.initializer.append(copied)
        else:
            kept.append(node)
    del m.graph.node[:]
    m.graph.node.extend(kept)
    onnx.save(m, out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
