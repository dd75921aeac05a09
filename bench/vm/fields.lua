-- Fields of 100 objects updated in a loop over them.
local objects = {}
for k = 1, 100 do objects[k] = {v = 0} end
local g = {total = 0}

local function work()
  for k = 1, 100 do objects[k].v = 0 end
  g.total = 0
  local r = 0
  while r < 200000 do
    for k = #objects, 1, -1 do
      local o = objects[k]
      o.v = o.v + 1
      g.total = g.total + o.v
    end
    r = r + 1
  end
  return g.total
end

dofile((arg[0]:match("(.*/)") or "./") .. "timing.lua")(work)
