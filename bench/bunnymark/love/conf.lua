-- Bunnymark in LOVE: an 800 x 480 window without vertical sync.
function love.conf(t)
  t.window.width = 800
  t.window.height = 480
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
end
